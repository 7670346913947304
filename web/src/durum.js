// The status hook: the last `Durum` snapshot of the host, by event and by pull, and the window shown
// once when the first one is there (never the tray panel, which the host shows itself).
import { useEffect, useState } from 'preact/hooks';
import { getCurrentWindow, invoke, listen } from './kopru.js';

let gosterildi = false;

export function durumuIzle() {
  const [durum, setDurum] = useState(null);
  useEffect(() => {
    let kalkti = false;
    const birak = listen('durum', (e) => setDurum(e.payload));
    const cek = () =>
      invoke('durum')
        .then((d) => {
          if (!kalkti) setDurum(d);
        })
        .catch(() => {});
    cek();
    window.addEventListener('focus', cek);
    return () => {
      kalkti = true;
      birak.then((f) => f()).catch(() => {});
      window.removeEventListener('focus', cek);
    };
  }, []);
  useEffect(() => {
    const pencere = getCurrentWindow();
    if (!durum || gosterildi || pencere.label === 'menu') return;
    gosterildi = true;
    requestAnimationFrame(() => {
      pencere
        .show()
        .then(() => pencere.setFocus())
        .catch(() => {});
    });
  }, [durum]);
  return durum;
}
