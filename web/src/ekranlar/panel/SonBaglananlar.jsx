// The recently connected devices: live ones first, then by their last session; every row opens
// the settings window.
import { Karo } from '../../bilesenler/index.js';
import { sonBaglananlar } from '../../mantik/panel.js';
import { paneldenAc } from './eylemler.js';
import { SagOkSimgesi } from './simgeler.jsx';

const ayarlar = () => paneldenAc('ayarlar');

export function SonBaglananlar({ durum, simdi }) {
  const s = sonBaglananlar(durum, simdi);
  if (!s) return null;
  return (
    <div class="mn-cihazlar mn-gir g2">
      <div class="mn-bolum">
        <span>Son bağlananlar</span>
        <span>{s.sayi}</span>
      </div>
      {s.ogeler.map(({ cihaz, canli, altYazi }) => (
        <button type="button" key={cihaz.acik} class="mn-cihaz" onClick={ayarlar}>
          <Karo tur={cihaz.tur} boy={30} />
          <span class="metin">
            <span class="ad tek-satir">{cihaz.ad}</span>
            <span class="alt-yazi tek-satir">{altYazi}</span>
          </span>
          {canli ? <span class="yesil-nokta" /> : null}
        </button>
      ))}
      {s.daha ? (
        <button type="button" class="mn-cihaz daha" onClick={ayarlar}>
          <span class="yigin">
            {s.daha.yigin.map((c) => (
              <Karo key={c.acik} tur={c.tur} boy={20} />
            ))}
          </span>
          <span class="metin ad">{s.daha.yazi}</span>
          <span class="alt-yazi">Tümü</span>
          <SagOkSimgesi />
        </button>
      ) : null}
    </div>
  );
}
