// The settings window's frame: the sidebar with its drag strip and the product footer, and the
// page area with its header. The lists, banners and pages go into it.
import { Isaret } from '../bilesenler/index.js';
import { durumuIzle } from '../durum.js';
import { vurguyuIzle } from '../tema.js';

export function AyarlarPenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  if (!durum) return null;
  return (
    <div class="pencere">
      <nav class="kenar" aria-label="Cihazlar ve bölümler">
        <div class="kenar-ust" data-surukleme-alani="true" />
        <div class="marka">
          <Isaret yukseklik={13} dolu={Boolean(durum.bagli)} />
          <span>
            <b>Ravez</b> Oduvavi {durum.surum}
          </span>
        </div>
      </nav>
      <main class="icerik">
        <div class="icerik-ust" data-surukleme-alani="true">
          <h1 data-surukleme-alani="true" />
        </div>
        <div class="icerik-govde" />
      </main>
    </div>
  );
}
