// The what's-new scenes: a computer and a tablet (or a phone) in the theme's colours, with the
// thing an item is about moving between them. Each moving element carries `yh-oynar` (the shared
// six-second loop) and a class of its own naming its keyframes in the style sheet; the style
// sheet also gives each one the still pose it keeps under reduced motion. Decoration only.
import { useId } from 'preact/hooks';

// A laptop: body, screen and base; its content is drawn from the screen's top-left corner.
export function BilgisayarCizimi({ x = 40, y = 34, children }) {
  return (
    <g transform={`translate(${x} ${y})`}>
      <rect class="yh-govde" width="190" height="122" rx="9" />
      <rect class="yh-ekran" x="8" y="8" width="174" height="106" rx="4" />
      <path class="yh-taban" d="M-14 128h218l-10 10H-4z" />
      <g transform="translate(8 8)">{children}</g>
    </g>
  );
}

// A tablet of w × h; `sinif` moves the whole tablet. Its content is drawn from the screen's corner.
export function TabletCizimi({ x = 262, y = 54, w = 108, h = 80, sinif, children }) {
  return (
    <g transform={`translate(${x} ${y})`}>
      <g class={sinif}>
        <rect class="yh-govde" width={w} height={h} rx="9" />
        <rect class="yh-ekran" x="6" y="6" width={w - 12} height={h - 12} rx="4" />
        <g transform="translate(6 6)">{children}</g>
      </g>
    </g>
  );
}

// A window's content on a screen of g × y: title bar, a block and a line of text.
export function PencereTaslagi({ g, y, renk }) {
  const dolgu = renk ? { fill: renk } : undefined;
  return (
    <g class="yh-taslak" style={dolgu}>
      <rect x="8" y="8" width={0.45 * g} height="6" rx="3" />
      <rect x="8" y="20" width={g - 16} height={0.35 * y} rx="4" opacity="0.6" />
      <rect x="8" y={26 + 0.35 * y} width={0.6 * g} height="5" rx="2.5" opacity="0.6" />
    </g>
  );
}

const VURGU = 'var(--vurgu)';
const MAVI = '#5aa2ff';

// A mouse pointer with its tip at the origin.
const Imlec = ({ sinif }) => <path class={`yh-imlec yh-oynar ${sinif}`} d="M0 0v16l4.2-4 3 7 3.2-1.4-3-6.8h5.8z" />;

// The same picture on two screens of g × y, dimming together.
const AynaResmi = ({ g, y }) => (
  <g class="yh-oynar yh-ayna-resim">
    <rect class="yh-vurgu" x={0.1 * g} y={0.15 * y} width={0.8 * g} height={0.5 * y} rx="3" opacity="0.85" />
    <rect class="yh-taslak" x={0.1 * g} y={0.72 * y} width={0.5 * g} height="6" rx="3" />
  </g>
);

// The scenes by the key of their item.
export const sahneler = Object.freeze({
  pano: () => (
    <>
      <BilgisayarCizimi>
        <PencereTaslagi g={174} y={106} />
        <rect class="yh-vurgu yh-oynar yh-pano-secim" x="14" y="68" width="90" height="14" rx="3" />
      </BilgisayarCizimi>
      <TabletCizimi>
        <PencereTaslagi g={96} y={68} />
      </TabletCizimi>
      <g class="yh-oynar yh-pano-hap">
        <rect class="yh-vurgu" x="-36" y="-13" width="72" height="26" rx="13" />
        <text class="yh-yazi-vurgu-ustu" y="4.5" text-anchor="middle" font-size="12" font-weight="700">
          Merhaba
        </text>
      </g>
      <text class="yh-yazi-2 yh-oynar yh-pano-kisayol" x="135" y="200" text-anchor="middle" font-size="13" font-weight="700">
        ⌘C → ⌘V
      </text>
    </>
  ),
  dosya: () => (
    <>
      <BilgisayarCizimi>
        <PencereTaslagi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi>
        <circle class="yh-iz" cx="48" cy="34" r="20" stroke-width="4" />
        <g transform="rotate(-90 48 34)">
          <circle class="yh-oynar yh-dosya-halka" cx="48" cy="34" r="20" stroke-width="4" pathLength="100" />
        </g>
        <path class="yh-oynar yh-dosya-tik" d="M39 34.5l6 6 11.5-12" stroke-width="4" />
      </TabletCizimi>
      <g class="yh-oynar yh-dosya-kagit">
        <path class="yh-kagit" d="M-14-18H5l9 9v27h-28z" stroke-width="2.5" />
        <path class="yh-kagit-kose" d="M5-18v9h9" stroke-width="2.5" />
        <text class="yh-yazi-vurgu" y="9" text-anchor="middle" font-size="8" font-weight="800">
          PDF
        </text>
      </g>
    </>
  ),
  pil: () => (
    <>
      <TabletCizimi x={110} y={36} w={200} h={140}>
        <PencereTaslagi g={188} y={128} />
        <g transform="translate(118 10)">
          <rect class="yh-oynar yh-pil-hap" width="56" height="22" rx="11" />
          <rect class="yh-pil-cerceve" x="7" y="6.5" width="22" height="9" rx="2" stroke-width="1.4" />
          <rect class="yh-pil-ucu" x="29.6" y="9.2" width="1.8" height="3.6" rx="0.9" />
          <rect class="yh-pil-dolu yh-oynar yh-pil-seviye" x="8.6" y="8.1" width="18.8" height="5.8" rx="1" />
          <text class="yh-pil-yazi yh-oynar yh-pil-once" x="34" y="14.2" font-size="9" font-weight="800">
            %64
          </text>
          <text class="yh-pil-yazi yh-oynar yh-pil-sonra" x="34" y="14.2" font-size="9" font-weight="800">
            %18
          </text>
        </g>
      </TabletCizimi>
      <g transform="translate(210 200)">
        <g class="yh-oynar yh-pil-rozet">
          <rect class="yh-govde-ince" x="-62" y="-13" width="124" height="26" rx="13" />
          <text class="yh-yazi" y="4.5" text-anchor="middle" font-size="12" font-weight="700">
            Pil tasarrufu açıldı
          </text>
        </g>
      </g>
    </>
  ),
  ayna: ({ ok }) => (
    <>
      <BilgisayarCizimi>
        <AynaResmi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi>
        <AynaResmi g={96} y={68} />
      </TabletCizimi>
      <path class="yh-ok yh-oynar yh-ayna-ok" d="M238 96H256" stroke-width="3" marker-end={`url(#${ok})`} />
    </>
  ),
  tablet: () => (
    <>
      <BilgisayarCizimi x={115}>
        <PencereTaslagi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi x={8} y={64} w={96} h={72} sinif="yh-oynar yh-tablet-sol">
        <PencereTaslagi g={84} y={60} renk={VURGU} />
      </TabletCizimi>
      <TabletCizimi x={316} y={64} w={96} h={72} sinif="yh-oynar yh-tablet-sag">
        <PencereTaslagi g={84} y={60} renk={MAVI} />
      </TabletCizimi>
    </>
  ),
  yer: () => (
    <>
      <BilgisayarCizimi x={115} y={44}>
        <PencereTaslagi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi x={0} y={70} w={100} h={72} sinif="yh-oynar yh-yer-tablet">
        <PencereTaslagi g={88} y={60} />
      </TabletCizimi>
      <g class="yh-oynar yh-yer-ev">
        <rect class="yh-govde-ince" x="160" y="6" width="100" height="26" rx="13" />
        <text class="yh-yazi" x="210" y="23" text-anchor="middle" font-size="12" font-weight="700">
          📍 Ev
        </text>
      </g>
      <g class="yh-oynar yh-yer-ofis">
        <rect class="yh-vurgu" x="160" y="6" width="100" height="26" rx="13" />
        <text class="yh-yazi-vurgu-ustu" x="210" y="23" text-anchor="middle" font-size="12" font-weight="700">
          📍 Ofis
        </text>
      </g>
    </>
  ),
  dokunmatik: () => (
    <>
      <BilgisayarCizimi>
        <PencereTaslagi g={174} y={106} />
        <Imlec sinif="yh-dokunmatik-imlec" />
      </BilgisayarCizimi>
      <g transform="translate(286 30)">
        <rect class="yh-govde" width="74" height="140" rx="14" />
        <rect class="yh-ekran" x="6" y="6" width="62" height="128" rx="9" />
        <g transform="translate(6 6)">
          <circle class="yh-vurgu yh-oynar yh-dokunmatik-parmak" cx="37" cy="80" r="11" />
        </g>
      </g>
    </>
  ),
  kalem: () => (
    <>
      <TabletCizimi x={70} y={30} w={280} h={160}>
        <path class="yh-cizgi-vurgu yh-oynar yh-kalem-iz" d="M20 110C60 20 110 140 150 70S230 30 255 90" stroke-width="7" pathLength="1" />
        <path class="yh-cizgi-ince yh-oynar yh-kalem-iz" d="M20 110C60 20 110 140 150 70S230 30 255 90" stroke-width="3" pathLength="1" />
      </TabletCizimi>
      <g class="yh-oynar yh-kalem">
        <path class="yh-kalem-govde" d="M3.2 -8.5L26 -40a4 4 0 0 1 6.5 4.6L9.6 -3.9z" stroke-width="1.5" />
        <path class="yh-vurgu" d="M0 0l3.2-8.5 6.4 4.6z" />
      </g>
    </>
  ),
  dizilis: () => (
    <>
      <BilgisayarCizimi y={40}>
        <PencereTaslagi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi x={230} y={20} w={110} h={80} sinif="yh-oynar yh-dizilis-tablet">
        <PencereTaslagi g={98} y={68} />
      </TabletCizimi>
      <path class="yh-cizgi-vurgu yh-oynar yh-dizilis-cubuk" d="M232 30V126" stroke-width="4" />
    </>
  ),
  guncelleme: ({ kimlik }) => (
    <g transform="translate(60 80)">
      <defs>
        <clipPath id={`${kimlik}-cubuk`}>
          <rect width="300" height="48" rx="12" />
        </clipPath>
      </defs>
      <rect class="yh-guncel" width="300" height="48" rx="12" stroke-width="1.5" />
      <g clip-path={`url(#${kimlik}-cubuk)`}>
        <rect class="yh-guncel-dolu yh-oynar yh-guncel-dolgu" width="300" height="48" />
      </g>
      <rect class="yh-guncel-kenar" width="300" height="48" rx="12" stroke-width="1.5" />
      <path class="yh-guncel-simge" d="M26 15v14M20 23.5l6 6 6-6M19 33.5h14" stroke-width="2.4" />
      <text class="yh-yazi" x="48" y="29" font-size="14" font-weight="700">
        Güncelleme hazır
      </text>
      <text class="yh-guncel-yazi" x="282" y="29" text-anchor="end" font-size="13" font-weight="800">
        Güncelle
      </text>
    </g>
  ),
  duzeltme: () => (
    <TabletCizimi x={90} y={30} w={240} h={150}>
      <PencereTaslagi g={228} y={138} />
      <Imlec sinif="yh-duzeltme-imlec" />
    </TabletCizimi>
  ),
  ekran: () => (
    <>
      <BilgisayarCizimi>
        <PencereTaslagi g={174} y={106} />
      </BilgisayarCizimi>
      <TabletCizimi sinif="yh-oynar yh-tablet-sag">
        <PencereTaslagi g={96} y={68} renk={VURGU} />
      </TabletCizimi>
    </>
  ),
});

// The scene frame of one item: a 420 × 220 drawing, paused while `dur`.
export function Sahne({ simge, dur }) {
  const kimlik = useId();
  const Cizim = sahneler[simge] ?? sahneler.ekran;
  const ok = `${kimlik}-ok`;
  return (
    <svg
      class={dur ? 'yh-sahne dur' : 'yh-sahne'}
      data-simge={simge}
      viewBox="0 0 420 220"
      aria-hidden="true"
      fill="none"
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      <defs>
        <marker id={ok} viewBox="0 0 10 10" refX="5" refY="5" markerWidth="5" markerHeight="5" markerUnits="userSpaceOnUse" orient="auto">
          <path class="yh-ok-ucu" d="M0 0L10 5L0 10z" />
        </marker>
      </defs>
      <Cizim ok={ok} kimlik={kimlik} />
    </svg>
  );
}
