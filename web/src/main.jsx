// The page: reads its window's label and draws that window's screen into #root.
import { render } from 'preact';
import { durumuIzle } from './durum.js';
import { ekranSec } from './ekran.js';
import { getCurrentWindow } from './kopru.js';

const BASLIKLAR = {
  AyarlarPenceresi: 'Ayarlar',
  CihazEklePenceresi: 'Cihaz Ekle',
  MenuPaneli: 'Ravez Oduvavi',
  YeniliklerPenceresi: 'Yenilikler',
};

function Ekran({ ekran }) {
  const durum = durumuIzle();
  if (!durum) return null;
  return (
    <main class="cerceve" data-ekran={ekran}>
      <div class="surukleme-seridi" data-surukleme-alani="true" />
      <h1 class="baslik">{BASLIKLAR[ekran]}</h1>
      <p class="ad">{durum.ad}</p>
    </main>
  );
}

const pencere = getCurrentWindow();
if (navigator.userAgent.includes('Windows')) document.documentElement.dataset.os = 'windows';
render(<Ekran ekran={ekranSec(pencere.label)} />, document.getElementById('root'));
