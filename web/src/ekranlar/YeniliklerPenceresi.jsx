// The what's-new window's frame: its drag strip over the body where the story or the list goes.
import { durumuIzle } from '../durum.js';
import { vurguyuIzle } from '../tema.js';

export function YeniliklerPenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  if (!durum) return null;
  return (
    <div class="yn">
      <div class="ce-ust" data-surukleme-alani="true" />
    </div>
  );
}
