// The add-device window: holds pairing open on the host while it lives and shows, from every
// snapshot, the pending approval, the device just added, or the waiting view.
import { useEffect, useState } from 'preact/hooks';
import { durumuIzle } from '../durum.js';
import { komutlar } from '../komutlar.js';
import { getCurrentWindow } from '../kopru.js';
import { bilinenAnahtarlar, gorunumSec } from '../mantik/cihaz_ekle.js';
import { vurguyuIzle } from '../tema.js';
import { CihazEkleBekleme } from './cihaz_ekle/CihazEkleBekleme.jsx';
import { CihazEkleEklendi } from './cihaz_ekle/CihazEkleEklendi.jsx';
import { CihazEkleOnay } from './cihaz_ekle/CihazEkleOnay.jsx';

// The shell ends pairing when this window is destroyed: the page never sends false.
const kapat = () => {
  getCurrentWindow()
    .close()
    .catch(() => {});
};

export function CihazEklePenceresi() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  // The devices known when the first snapshot came; null until then.
  const [bilinen, setBilinen] = useState(null);
  const [eslesmeSayaci, setEslesmeSayaci] = useState(0);

  useEffect(() => {
    komutlar.eslesme(true).catch(() => {});
  }, [eslesmeSayaci]);
  useEffect(() => {
    if (durum && bilinen === null) setBilinen(bilinenAnahtarlar(durum));
  }, [durum, bilinen]);

  const secim = gorunumSec(durum, bilinen);
  if (!secim.gorunum) return null;
  const baskaEkle = () => {
    setBilinen(bilinenAnahtarlar(durum));
    setEslesmeSayaci((n) => n + 1);
  };
  let gorunum;
  if (secim.gorunum === 'onay') gorunum = <CihazEkleOnay durum={durum} />;
  else if (secim.gorunum === 'eklendi')
    gorunum = <CihazEkleEklendi durum={durum} cihaz={secim.cihaz} baskaEkle={baskaEkle} kapat={kapat} />;
  else gorunum = <CihazEkleBekleme durum={durum} kapat={kapat} />;
  return (
    <div class="ce">
      <div class="ce-ust" data-surukleme-alani="true" />
      {gorunum}
    </div>
  );
}
