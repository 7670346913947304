// A titled group of settings rows, with an optional note under its box.
export function Grup({ baslik, not, children }) {
  return (
    <section class="grup">
      <h2>{baslik}</h2>
      <div class="grup-kutu">{children}</div>
      {not ? <p class="grup-not">{not}</p> : null}
    </section>
  );
}
