// Shortcuts while a session is live: the arrangement, the system's display settings, the settings.
import { komutlar } from '../../komutlar.js';
import { gonder, paneldenAc } from './eylemler.js';
import { AyarSimgesi, DizilisSimgesi, MonitorSimgesi } from './simgeler.jsx';

const ekranlar = () => {
  gonder(komutlar.ac('ekranlar'));
  gonder(komutlar.menuKapat());
};

export function Kisayollar() {
  return (
    <div class="mn-kisayollar mn-gir g1">
      <button type="button" onClick={() => paneldenAc('ayarlar')}>
        <DizilisSimgesi />
        <span>Diziliş</span>
      </button>
      <button type="button" onClick={ekranlar}>
        <MonitorSimgesi />
        <span>Ekranlar</span>
      </button>
      <button type="button" onClick={() => paneldenAc('ayarlar')}>
        <AyarSimgesi boy={20} />
        <span>Ayarlar</span>
      </button>
    </div>
  );
}
