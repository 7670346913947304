// The product mark: the two lower-case initials, the screen in the accent colour (filled while a
// device is connected, where the owner says so) and, optionally, three pulsing waves.
import { isaretGenisligi, isaretKutusu } from '../mantik/kontroller.js';

const VURGU = { stroke: 'var(--vurgu)' };

export function Isaret({ yukseklik = 18, dalgali = false, dolu = false }) {
  const k = isaretKutusu(dalgali);
  return (
    <svg
      aria-hidden="true"
      viewBox={`${k.x} ${k.y} ${k.genislik} ${k.yukseklik}`}
      width={isaretGenisligi(yukseklik, dalgali)}
      height={yukseklik}
      fill="none"
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      <g stroke="currentColor" stroke-width="5">
        <circle cx="10.5" cy="33.5" r="6.2" />
        <circle cx="30.4" cy="33.5" r="6.2" />
        <path d="M37.1 18.5V39.7" />
      </g>
      <g style={VURGU} stroke-width="4">
        <rect x="45" y="28.2" width="15" height="11.5" rx="3" style={{ fill: dolu ? 'var(--vurgu)' : 'none' }} />
        <path d="M52 22.2h11.5a3 3 0 0 1 3 3v7.3" />
      </g>
      {dalgali ? (
        <g class="dalgalar" style={VURGU} stroke-width="3.4">
          <path d="M73 25.5A10 10 0 0 1 73 41.5" />
          <path d="M79.5 21.5A16 16 0 0 1 79.5 45.5" />
          <path d="M86 17.5A22 22 0 0 1 86 49.5" />
        </g>
      ) : null}
    </svg>
  );
}
