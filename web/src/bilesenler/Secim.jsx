// A drop-down over [value, label] pairs. Values are texts. A choice is reported and the shown
// value goes back to `deger` at once: it changes when the owner passes the stored value.
export function Secim({ deger, etiket, kapali, secenekler, degisti }) {
  const secildi = (e) => {
    const s = e.currentTarget;
    const yeni = s.value;
    s.value = deger;
    degisti(yeni);
  };
  return (
    <span class="secim">
      <select value={deger} aria-label={etiket} disabled={Boolean(kapali)} onChange={secildi}>
        {secenekler.map(([d, ad]) => (
          <option key={d} value={d}>
            {ad}
          </option>
        ))}
      </select>
      <span class="ok" aria-hidden="true">
        <svg
          width="8"
          height="11"
          viewBox="0 0 8 11"
          fill="none"
          stroke="currentColor"
          stroke-width="1.6"
          stroke-linecap="round"
          stroke-linejoin="round"
        >
          <path d="M1.5 4L4 1.5 6.5 4M1.5 7L4 9.5 6.5 7" />
        </svg>
      </span>
    </span>
  );
}
