// The status hook: the host's last `Durum` snapshot in the page, by event and by pull, and the
// window shown once when the first snapshot is there (never the tray panel, which the shell shows).
import { useEffect, useState } from 'preact/hooks';
import { komutlar } from './komutlar.js';
import { getCurrentWindow, listen } from './kopru.js';
import { kendiniGosterir } from './mantik/kabuk.js';

// Hidden windows may not run animation frames at all: the timer shows the window anyway.
export const GOSTERIM_YEDEK_MS = 50;

// Follows the status for one screen: listens to "durum", pulls once the listener is registered
// and once at every focus of `hedef`; each snapshot goes whole to `ayarla`. Returns the function
// that takes the screen down, after which nothing more reaches `ayarla`.
export function durumAboneligi({ cek, dinle, hedef, ayarla }) {
  let kalkti = false;
  const al = (d) => {
    if (!kalkti) ayarla(d);
  };
  const kayit = dinle('durum', (e) => al(e.payload));
  const yenile = () => {
    cek().then(al, () => {});
  };
  // The first pull waits for the registration: a change the host makes between answering a pull
  // and registering the listener would reach this screen by neither. A failed registration still
  // pulls, and must not surface as an unhandled rejection.
  kayit.then(yenile, yenile);
  hedef.addEventListener('focus', yenile);
  return () => {
    kalkti = true;
    kayit.then((birak) => birak(), () => {});
    hedef.removeEventListener('focus', yenile);
  };
}

// The show-once rule of one page load: the first call asks, in the next animation frame (or after
// the fallback timer, whichever comes first), for the window to be shown and, once that worked,
// focused. Later calls do nothing; a failure of either step is dropped.
export function tekGosterim({ pencere, kare, zamanla, iptal, yedekMs = GOSTERIM_YEDEK_MS }) {
  let istendi = !kendiniGosterir(pencere.label);
  return () => {
    if (istendi) return;
    istendi = true;
    let yapildi = false;
    let zaman;
    const goster = () => {
      if (yapildi) return;
      yapildi = true;
      iptal(zaman);
      pencere
        .show()
        .then(() => pencere.setFocus())
        .catch(() => {});
    };
    kare(goster);
    zaman = zamanla(goster, yedekMs);
  };
}

let sayfaGosterimi;
function ilkDurumdaGoster() {
  sayfaGosterimi ??= tekGosterim({
    pencere: getCurrentWindow(),
    kare: (f) => requestAnimationFrame(f),
    zamanla: (f, ms) => setTimeout(f, ms),
    iptal: (z) => clearTimeout(z),
  });
  sayfaGosterimi();
}

// Used once at each screen's root. Null until the first snapshot: a screen draws nothing before it.
export function durumuIzle() {
  const [durum, setDurum] = useState(null);
  useEffect(
    () => durumAboneligi({ cek: komutlar.durum, dinle: listen, hedef: window, ayarla: setDurum }),
    [],
  );
  useEffect(() => {
    if (durum) ilkDurumdaGoster();
  }, [durum]);
  return durum;
}
