// The what's-new list's icons: a colour and a small stroked glyph on a 24-unit grid for each scene
// key.
const cizim = (...yollar) => yollar.map((d) => <path key={d} d={d} />);

export const listeSimgeleri = Object.freeze({
  // A wide and a narrow screen side by side, an upward arrow over the narrow one.
  dizilis: { renk: '#8CC4FF', cizim: cizim('M2.5 9.5h11v9h-11z', 'M16 12.5h5.5v6H16z', 'M18.75 9.5V3.5M16.5 5.75l2.25-2.25 2.25 2.25') },
  // A pencil.
  kalem: { renk: '#C5B3FF', cizim: cizim('M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z', 'M14 6.5l3 3') },
  // A screen with a check mark inside.
  ekran: { renk: '#FFB58A', cizim: cizim('M3 4.5h18v12H3z', 'M9 20.5h6', 'M8.5 10.5l2.5 2.5 4.5-4.5') },
  // A mouse pointer.
  duzeltme: { renk: '#8FE0B0', cizim: cizim('M6 3.5v15l4-3.8 2.7 5.8 2.6-1.2-2.7-5.7H18z') },
  // A clipboard with two lines of text.
  pano: { renk: '#FFD27A', cizim: cizim('M8.5 4.5H6a1.5 1.5 0 0 0-1.5 1.5v14A1.5 1.5 0 0 0 6 21.5h12a1.5 1.5 0 0 0 1.5-1.5V6A1.5 1.5 0 0 0 18 4.5h-2.5', 'M8.5 3h7v3.5h-7z', 'M8 11.5h8M8 15.5h5') },
  // A battery with a lightning bolt.
  pil: { renk: '#8FE0B0', cizim: cizim('M2.5 7.5h16.5v9H2.5z', 'M21.5 10.5v3', 'M11.5 8.5l-2.5 4h3.5l-2.5 4') },
  // A page with a folded corner and an upward arrow.
  dosya: { renk: '#8CC4FF', cizim: cizim('M6 2.5h8l4.5 4.5v14.5H6z', 'M14 2.5V7h4.5', 'M12.25 18v-7M9.5 13.5l2.75-2.75L15 13.5') },
  // Two equal screens side by side over a base line.
  ayna: { renk: '#FF9FB5', cizim: cizim('M2.5 6h8v7h-8z', 'M13.5 6h8v7h-8z', 'M3 18h18') },
  // Two tablets side by side.
  tablet: { renk: '#FFB58A', cizim: cizim('M2.5 6.5h8.5v11H2.5z', 'M13 6.5h8.5v11H13z') },
  // A downward arrow onto a line.
  guncelleme: { renk: '#8CC4FF', cizim: cizim('M12 3.5v11.5M7 10.5l5 5 5-5', 'M4.5 20h15') },
  // A map pin.
  yer: { renk: '#C5B3FF', cizim: cizim('M12 21.5s-6.5-6.2-6.5-11.5a6.5 6.5 0 0 1 13 0c0 5.3-6.5 11.5-6.5 11.5z', 'M12 7.5a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5z') },
  // A phone with a short stroke on its screen.
  dokunmatik: { renk: '#FFD27A', cizim: cizim('M7 2.5h10v19H7z', 'M10 11l3.5-2.5') },
});

export function ListeSimgesi({ simge }) {
  const s = listeSimgeleri[simge] ?? listeSimgeleri.ekran;
  return (
    <span class="yn-simge" style={{ background: `color-mix(in srgb, ${s.renk} 18%, var(--kart))` }}>
      <svg
        width="19"
        height="19"
        viewBox="0 0 24 24"
        fill="none"
        stroke={s.renk}
        stroke-width="2"
        stroke-linecap="round"
        stroke-linejoin="round"
        aria-hidden="true"
      >
        {s.cizim}
      </svg>
    </span>
  );
}
