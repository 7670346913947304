// The waiting view: the radar, the name to pick on the device, the three steps, why the last
// pairing failed, and the close button.
import { sozcukBicimleri } from '../../mantik/adlar.js';
import { AdDugmesi } from './AdDugmesi.jsx';
import {
  BilgisayarSimgesi,
  DizustuSimgesi,
  KalkanSimgesi,
  ListeSimgesi,
  TabletSimgesi,
  TelefonSimgesi,
} from './simgeler.jsx';

function Radar() {
  return (
    <div class="ce-radar" aria-hidden="true">
      <span class="halka h1" />
      <span class="halka h2" />
      <span class="halka h3" />
      <span class="yorunge-cizgi" />
      <div class="yorunge">
        <span class="uydu u1">
          <TabletSimgesi boy={18} />
        </span>
        <span class="uydu u2">
          <TelefonSimgesi boy={18} />
        </span>
        <span class="uydu u3">
          <DizustuSimgesi boy={18} />
        </span>
      </div>
      <span class="merkez">
        <BilgisayarSimgesi boy={46} renk="var(--vurgu-ustu)" />
      </span>
    </div>
  );
}

function Adim({ sira, simge, children }) {
  return (
    <div>
      <span class="ust">
        {simge}
        <span class="sira">{sira}</span>
      </span>
      <span>{children}</span>
    </div>
  );
}

export function CihazEkleBekleme({ durum, kapat }) {
  return (
    <>
      <div class="ce-govde">
        <Radar />
        <h1>Cihaz Ekle</h1>
        <p>Bu pencere açıkken yeni cihazlar bu {sozcukBicimleri.e} bağlanabilir.</p>
        <div class="ce-adi ce-gir g2">
          <span class="ce-etiket">Cihazın listesinde bu adı seçin</span>
          <AdDugmesi durum={durum} />
        </div>
        <div class="ce-adimlar ce-gir g3">
          <Adim sira={1} simge={<TabletSimgesi />}>
            Cihazda Ravez Oduvavi’i açın
          </Adim>
          <Adim sira={2} simge={<ListeSimgesi />}>
            Listeden <b>{durum.ad}</b> adını seçin
          </Adim>
          <Adim sira={3} simge={<KalkanSimgesi onayli />}>
            İki ekrandaki kodu karşılaştırıp onaylayın
          </Adim>
        </div>
        {durum.son_ret ? <div class="ce-ret">Eşleşme tamamlanmadı: {durum.son_ret}</div> : null}
        {durum.hata ? <div class="ce-ret">Ravez Oduvavi başlatılamadı: {durum.hata}</div> : null}
      </div>
      <div class="ce-alt">
        <span class="ce-bekle">Yeni cihaz bekleniyor</span>
        <button type="button" class="ce-dugme" onClick={kapat}>
          Kapat
        </button>
      </div>
    </>
  );
}
