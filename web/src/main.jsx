// The page: reads its window's label and draws that window's screen into #root.
import { render } from 'preact';
import { AyarlarPenceresi } from './ekranlar/AyarlarPenceresi.jsx';
import { CihazEklePenceresi } from './ekranlar/CihazEklePenceresi.jsx';
import { MenuPaneli } from './ekranlar/MenuPaneli.jsx';
import { YeniliklerPenceresi } from './ekranlar/YeniliklerPenceresi.jsx';
import { getCurrentWindow } from './kopru.js';
import { ekranSec } from './mantik/kabuk.js';

const EKRANLAR = { AyarlarPenceresi, CihazEklePenceresi, MenuPaneli, YeniliklerPenceresi };

const etiket = getCurrentWindow().label;
// The style sheet shortens the drag strips where the system draws its own title bar.
if (navigator.userAgent.includes('Windows')) document.documentElement.setAttribute('data-os', 'windows');
const Ekran = EKRANLAR[ekranSec(etiket)];
render(<Ekran />, document.getElementById('root'));
