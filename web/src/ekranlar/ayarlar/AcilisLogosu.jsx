// The opening logo: the two initials of the product's name slide apart while the rest of each word
// is uncovered, then the screen at the right fills with the accent and its waves pulse. `acik`
// false (or reduced motion) shows the end at once; any change of `oynat` plays it again.
import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { logoAni, logoKutusu, logoPozu } from '../../mantik/logo.js';

// The two words of the name after their initials, which are drawn as strokes.
const METIN_1 = 'avez';
const METIN_2 = 'duvavi';

const VURGU = { stroke: 'var(--vurgu)' };
const YAZI = {
  fill: 'currentColor',
  stroke: 'none',
  fontFamily: 'ui-rounded, "SF Pro Rounded", system-ui, sans-serif',
  fontWeight: 800,
  fontSize: '33px',
};

const azHareket = () => matchMedia('(prefers-reduced-motion: reduce)').matches;

export function AcilisLogosu({ yukseklik, dalgali, acik, oynat }) {
  const kimlik = useId();
  const metin1 = useRef(null);
  const metin2 = useRef(null);
  const [olcum, setOlcum] = useState(null);
  const [an, setAn] = useState({ e: 0, dolu: false, dalga: false });

  // Measured once, after the fonts are ready; a logo removed before then measures nothing.
  useEffect(() => {
    let duruyor = true;
    document.fonts.ready.then(() => {
      if (duruyor && metin1.current && metin2.current)
        setOlcum({ L1: metin1.current.getComputedTextLength(), L2: metin2.current.getComputedTextLength() });
    });
    return () => (duruyor = false);
  }, []);

  useEffect(() => {
    if (!olcum) return undefined;
    if (!acik || azHareket()) {
      setAn({ e: 1, dolu: true, dalga: true });
      return undefined;
    }
    setAn({ e: 0, dolu: false, dalga: false });
    const baslangic = performance.now();
    let kare;
    const adim = () => {
      const a = logoAni(performance.now() - baslangic);
      setAn({ e: a.e, dolu: a.dolu, dalga: a.bitti });
      if (!a.bitti) kare = requestAnimationFrame(adim);
    };
    kare = requestAnimationFrame(adim);
    return () => cancelAnimationFrame(kare);
  }, [olcum, oynat, acik]);

  const k = logoKutusu(olcum, dalgali);
  const p = logoPozu(olcum, an.e, an.dolu);
  const k1 = `${kimlik}-k1`;
  const k2 = `${kimlik}-k2`;
  return (
    <svg
      role="img"
      aria-label="Ravez Oduvavi"
      viewBox={`${k.x} ${k.y} ${k.genislik} ${k.yukseklik}`}
      width={(yukseklik * k.genislik) / k.yukseklik}
      height={yukseklik}
      fill="none"
      stroke-linecap="round"
      stroke-linejoin="round"
      overflow="visible"
    >
      <defs>
        <clipPath id={k1}>
          <rect x="20.2" y="0" width={p.klip1} height="60" />
        </clipPath>
        <clipPath id={k2}>
          <rect x="40.1" y="0" width={p.klip2} height="60" />
        </clipPath>
      </defs>
      <g class="logo-dis" transform={`translate(${p.dis} 0)`}>
        <path stroke="currentColor" stroke-width="5" d="M6.8 39.7V27.3M6.8 33.7a6.2 6.2 0 0 1 6.2-6.2h2.6" />
        <text
          ref={metin1}
          x="21"
          y="42"
          clip-path={`url(#${k1})`}
          visibility={p.metin1 ? 'visible' : 'hidden'}
          style={YAZI}
        >
          {METIN_1}
        </text>
        <g class="logo-ikinci" transform={`translate(${p.ikinci} 0)`}>
          <circle stroke="currentColor" stroke-width="5" cx="30.4" cy="33.5" r="6.2" />
          <text
            ref={metin2}
            x="40.9"
            y="42"
            clip-path={`url(#${k2})`}
            visibility={p.metin2 ? 'visible' : 'hidden'}
            style={YAZI}
          >
            {METIN_2}
          </text>
        </g>
        <g class="logo-ekran" transform={`translate(${p.ekran} 0)`} style={VURGU} stroke-width="4">
          <rect x="45" y="28.2" width="15" height="11.5" rx="3" style={{ fill: p.dolu ? 'var(--vurgu)' : 'none' }} />
          <path d="M52 22.2h11.5a3 3 0 0 1 3 3v7.3" />
          {dalgali ? (
            <g class={an.dalga ? 'dalgalar' : 'dalgalar bekle'} stroke-width="3.4">
              <path d="M73 25.5A10 10 0 0 1 73 41.5" />
              <path d="M79.5 21.5A16 16 0 0 1 79.5 45.5" />
              <path d="M86 17.5A22 22 0 0 1 86 49.5" />
            </g>
          ) : null}
        </g>
      </g>
    </svg>
  );
}
