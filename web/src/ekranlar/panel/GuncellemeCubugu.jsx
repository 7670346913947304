// The update bar: a ready update, its download, and the question asked first while a tablet is
// connected. The question is the bar's own state and goes with every rebuild of the panel.
import { useState } from 'preact/hooks';
import { komutlar } from '../../komutlar.js';
import { guncellemeCubugu, kurulumEylemi } from '../../mantik/panel.js';
import { gonder } from './eylemler.js';
import { OkSimgesi } from './simgeler.jsx';

export function GuncellemeCubugu({ durum }) {
  const [soruGorunur, setSoruGorunur] = useState(false);
  const c = guncellemeCubugu(durum.guncelleme);
  if (!c) return null;

  const kur = () => {
    const eylem = kurulumEylemi(c.iniyor, durum.baglilar.length > 0, soruGorunur);
    if (eylem === 'sor') setSoruGorunur(true);
    else if (eylem === 'kur') {
      setSoruGorunur(false);
      gonder(komutlar.guncelleKur());
    }
  };

  if (soruGorunur) {
    return (
      <div class="mn-guncel soru" role="alertdialog" aria-label="Güncelleme onayı">
        <span class="metin">Güncelleme bağlı cihazların bağlantısını keser.</span>
        <button type="button" class="hayir" onClick={() => setSoruGorunur(false)}>
          Sonra
        </button>
        <button type="button" class="evet" onClick={kur}>
          Güncelle
        </button>
      </div>
    );
  }
  return (
    <button
      type="button"
      class="mn-guncel mn-gir"
      disabled={c.iniyor}
      aria-live="polite"
      title={durum.guncelleme.notlar ?? undefined}
      onClick={kur}
    >
      <span class="dolu" style={{ width: `${c.doluluk}%` }} />
      <OkSimgesi boy={16} />
      <span class="metin">{c.metin}</span>
      <span class="sag">{c.sag}</span>
    </button>
  );
}
