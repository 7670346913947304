// Coloured tiles: a device's kind, and a section of the settings window.
import { bolumRenkleri, karoCizimi, karoOlculeri, karoRengi } from '../mantik/kontroller.js';

const px = (n) => `${n}px`;

export function Karo({ tur = 'Diger', boy = 30 }) {
  const { glif, cizgi, yaricap } = karoOlculeri(boy);
  const tablet = karoCizimi(tur) === 'tablet';
  return (
    <span
      class="karo"
      aria-hidden="true"
      style={{ width: px(boy), height: px(boy), borderRadius: px(yaricap), background: karoRengi(tur) }}
    >
      <svg
        width={glif}
        height={glif}
        viewBox="0 0 24 24"
        fill="none"
        stroke="#fff"
        stroke-width={cizgi}
        stroke-linecap="round"
        stroke-linejoin="round"
      >
        {tablet ? (
          <>
            <rect x="2.5" y="5" width="19" height="14" rx="2.5" />
            <path d="M18.5 11v2" />
          </>
        ) : (
          <>
            <rect x="3" y="4" width="18" height="12" rx="2" />
            <path d="M9 20h6M12 16v4" />
          </>
        )}
      </svg>
    </span>
  );
}

export function BolumKarosu({ tur }) {
  return (
    <span
      class="karo"
      aria-hidden="true"
      style={{ width: '20px', height: '20px', borderRadius: '5px', background: bolumRenkleri[tur] ?? bolumRenkleri.genel }}
    >
      <svg width="13" height="13" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round">
        {tur === 'gorunum' ? (
          <>
            <circle cx="12" cy="12" r="8" />
            <path d="M12 4v16" />
          </>
        ) : (
          <>
            <path d="M4 7h10M18 7h2M4 17h2M10 17h10" />
            <circle cx="16" cy="7" r="2" />
            <circle cx="8" cy="17" r="2" />
          </>
        )}
      </svg>
    </span>
  );
}
