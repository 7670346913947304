// What the panel shows in place of session cards: the host's start-up failure, or an invitation
// to add a device while nothing is connected.
import { paneldenAc } from './eylemler.js';
import { ArtiSimgesi, TabletSimgesi } from './simgeler.jsx';

export function HataKarti({ hata }) {
  return (
    <div class="mn-kart hata mn-gir" role="alert">
      <b>Ravez Oduvavi başlatılamadı</b>
      <span class="alt-yazi">{hata}</span>
      <button type="button" class="mn-ana-dugme" onClick={() => paneldenAc('ayarlar')}>
        Ayarları Aç
      </button>
    </div>
  );
}

export function BosKart() {
  return (
    <div class="mn-kart bos mn-gir">
      <div class="mn-bekle">
        <span class="halka" />
        <span class="halka h2" />
        <span class="simge">
          <TabletSimgesi boy={26} />
        </span>
      </div>
      <b>Bağlı cihaz yok</b>
      <span class="alt-yazi">Tanıdık cihazlar Ravez Oduvavi’i açınca listeden bu bilgisayarı seçerek bağlanır.</span>
      <button type="button" class="mn-ana-dugme" onClick={() => paneldenAc('cihaz-ekle')}>
        <ArtiSimgesi boy={16} />
        Cihaz Ekle
      </button>
    </div>
  );
}
