// The last file transfer: its progress, where it went or came from, and "Göster" for a received
// file. A finished one hides two minutes after its last change.
import { komutlar } from '../../komutlar.js';
import { dosyaDolulugu, dosyaDurumYazisi, dosyaGosterilir, dosyaSatiriGorunur } from '../../mantik/panel.js';
import { gonder } from './eylemler.js';
import { BelgeSimgesi } from './simgeler.jsx';

export function DosyaSatiri({ durum, simdi }) {
  const d = durum.dosya;
  if (!dosyaSatiriGorunur(d, simdi)) return null;
  return (
    <div class={d.hata ? 'mn-dosya mn-gir hata' : 'mn-dosya mn-gir'}>
      <span class="dolu" style={{ width: `${dosyaDolulugu(d)}%` }} />
      <BelgeSimgesi />
      <div class="metin">
        <span class="ad tek-satir">{d.ad}</span>
        <span class="alt-yazi tek-satir">{dosyaDurumYazisi(d)}</span>
      </div>
      {dosyaGosterilir(d) ? (
        <button type="button" class="mn-goster" onClick={() => gonder(komutlar.dosyaGoster(d.yol))}>
          Göster
        </button>
      ) : null}
    </div>
  );
}
