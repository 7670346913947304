// The shared controls of the screens.
export { AdAlani } from './AdAlani.jsx';
export { AnahtarDugmesi } from './AnahtarDugmesi.jsx';
export { Grup } from './Grup.jsx';
export { Isaret } from './Isaret.jsx';
export { BolumKarosu, Karo } from './Karo.jsx';
export { Satir, yakindaRozeti } from './Satir.jsx';
export { Secim } from './Secim.jsx';
