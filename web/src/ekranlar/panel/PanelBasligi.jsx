// The panel's header: the product mark, the computer's shown name and whether the network sees
// it, and three icon buttons.
import { Isaret } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { isaretYuksekligi } from '../../mantik/kontroller.js';
import { gorunurlukSatiri } from '../../mantik/panel.js';
import { gonder, paneldenAc } from './eylemler.js';
import { ArtiSimgesi, AyarSimgesi, GucSimgesi } from './simgeler.jsx';

// The mark with its waves is drawn to this width, inside the 38 px tile's 36 px within its border.
const LOGO_GENISLIGI = 30;

// The label is both the accessible name and the tooltip.
function SimgeDugmesi({ etiket, onClick, children }) {
  return (
    <button type="button" class="mn-ikon" aria-label={etiket} title={etiket} onClick={onClick}>
      {children}
    </button>
  );
}

export function PanelBasligi({ durum }) {
  return (
    <div class="mn-baslik">
      <span class="mn-logo">
        <Isaret yukseklik={isaretYuksekligi(LOGO_GENISLIGI, true)} dalgali dolu={Boolean(durum.bagli)} />
      </span>
      <div class="mn-ad">
        <b>Ravez Oduvavi</b>
        <span class="tek-satir">{gorunurlukSatiri(durum)}</span>
      </div>
      <SimgeDugmesi etiket="Cihaz Ekle" onClick={() => paneldenAc('cihaz-ekle')}>
        <ArtiSimgesi />
      </SimgeDugmesi>
      <SimgeDugmesi etiket="Ayarlar" onClick={() => paneldenAc('ayarlar')}>
        <AyarSimgesi />
      </SimgeDugmesi>
      <SimgeDugmesi etiket="Ravez Oduvavi’den Çık" onClick={() => gonder(komutlar.cik())}>
        <GucSimgesi />
      </SimgeDugmesi>
    </div>
  );
}
