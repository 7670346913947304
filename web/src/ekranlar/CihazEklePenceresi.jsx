// The add-device window's frame: its drag strip over the body where the views go.
import { durumuIzle } from '../durum.js';
import { vurguyuIzle } from '../tema.js';

export function CihazEklePenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  if (!durum) return null;
  return (
    <div class="ce">
      <div class="ce-ust" data-surukleme-alani="true" />
      <div class="ce-govde" />
    </div>
  );
}
