// How every settings page sends its changes. A write carries the record of the last snapshot with
// only the changed fields replaced; the control moves when the next "durum" brings the stored value
// back, so a failed write leaves it where it was. The pages neither await nor show these results.
import { komutlar } from '../../komutlar.js';
import { kayitDegisikligi } from '../../mantik/kayit.js';

const yut = () => {};

// A command whose result the page does not look at; its failure must not surface as an error.
export function gonder(sonuc) {
  sonuc.catch(yut);
}

// `cihaz` is the device's row of the last snapshot.
export function cihazAyariYaz(cihaz, alanlar) {
  gonder(komutlar.ayarYaz(cihaz.acik, kayitDegisikligi(cihaz.ayar, alanlar)));
}

export function uygulamaAyariYaz(durum, alanlar) {
  gonder(komutlar.uygulamaYaz(kayitDegisikligi(durum.uygulama, alanlar)));
}
