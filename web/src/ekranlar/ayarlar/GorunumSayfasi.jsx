// The appearance page: the opening animation with its live preview, and the accent colour. Both
// show the last snapshot's settings and write the whole settings record with one field changed.
import { useState } from 'preact/hooks';
import { AnahtarDugmesi, Grup, Satir } from '../../bilesenler/index.js';
import { seciliVurgu, vurguRenkleri } from '../../mantik/vurgu.js';
import { AcilisLogosu } from './AcilisLogosu.jsx';
import { uygulamaAyariYaz } from './yaz.js';

export function GorunumSayfasi({ durum }) {
  const [oynat, setOynat] = useState(0);
  const u = durum.uygulama;
  const secili = seciliVurgu(u.vurgu);
  return (
    <>
      <Grup baslik="Açılış">
        <Satir
          etiket="Açılış animasyonu"
          aciklama="od açılıp “ravez oduvavi” olur; ekran dolar ve yankılar yayılır. Cihaz Ekle açılırken oynar."
        >
          <AnahtarDugmesi
            etiket="Açılış animasyonu"
            acik={u.acilis}
            degisti={(v) => uygulamaAyariYaz(durum, { acilis: v })}
          />
        </Satir>
        <div class="onizleme">
          <AcilisLogosu yukseklik={28} dalgali acik={u.acilis} oynat={oynat} />
        </div>
        <Satir etiket="Önizleme">
          <button type="button" class="dugme" disabled={!u.acilis} onClick={() => setOynat((n) => n + 1)}>
            Yeniden Oynat
          </button>
        </Satir>
      </Grup>
      <Grup baslik="Renk">
        <Satir etiket="Vurgu rengi" aciklama="Anahtarlar, seçili satır ve Ravez Oduvavi işaretindeki ekran bu rengi kullanır.">
          <div class="renkler" role="group" aria-label="Vurgu rengi">
            {vurguRenkleri.map(({ ad, renk }) => (
              <button
                key={renk}
                type="button"
                aria-label={ad}
                title={ad}
                aria-pressed={secili?.renk === renk ? 'true' : 'false'}
                style={{ background: renk }}
                onClick={() => uygulamaAyariYaz(durum, { vurgu: renk })}
              />
            ))}
          </div>
        </Satir>
      </Grup>
    </>
  );
}
