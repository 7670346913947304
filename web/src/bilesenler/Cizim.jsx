// A line drawing on a 24-unit grid: rounded strokes in the current text colour unless a colour is
// given. A colour from the theme is a custom property, which only the CSSOM resolves: it goes in
// as a style.
export function Cizim({ boy = 18, renk, kalinlik = 2, children }) {
  return (
    <svg
      aria-hidden="true"
      width={boy}
      height={boy}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={kalinlik}
      stroke-linecap="round"
      stroke-linejoin="round"
      style={renk ? { stroke: renk } : undefined}
    >
      {children}
    </svg>
  );
}
