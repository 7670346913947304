// The page of one known device: its card with the session's actions, then its settings by group.
// Every control shows the last snapshot's value and sends one command; the settings controls send
// the device's whole record with their fields changed. The only state of its own is whether the
// forget is being confirmed (the window makes a new page for every device).
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { AnahtarDugmesi, Grup, Karo, Satir, Secim, yakindaRozeti } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { agEtiketi, sozcukBicimleri as s } from '../../mantik/adlar.js';
import {
  agSatiriEtiketi,
  canliOturum,
  cozunurlukSecenekleri,
  cozunurlukSecimi,
  dizilisBoyutu,
  kaliteAciklamalari,
  kaliteSecenekleri,
  ozetSatiri,
  turSatirlari,
  unutAciklamasi,
  yenilemeSecenekleri,
  yenilemeSecimi,
} from '../../mantik/secenekler.js';
import { DizilisAraci } from './DizilisAraci.jsx';
import { cihazAyariYaz, gonder } from './yaz.js';

const DOKUNMA = [
  ['Dokun, sürükle', 'Dokunmak tıklar; sürüklemek sol tuşla sürükler.'],
  ['Basılı tut', 'Parmak yarım saniye kıpırdamazsa sağ tık.'],
  ['İki parmak', 'İki parmakla kaydırmak tekerlek gibi kaydırır; iki parmakla dokunmak sağ tık.'],
  ['Kalem basıncı', 'Apple Pencil ve kalemli Android tabletlerde basınç ve eğim çizim uygulamalarına iletilir.'],
  ['Kısayol şeridi', 'Tabletin kenarındaki şeritten kopyala, yapıştır, geri al; tuşlar bilgisayarın sistemine göre gönderilir.'],
];

export function CihazSayfasi({ cihaz, durum }) {
  const [unutuluyor, setUnutuluyor] = useState(false);
  // "Unut…" and "Vazgeç" go away when pressed: the focus goes to the button that takes their place.
  const yerine = useRef(null);
  const odakGecsin = useRef(false);
  const unutmayiSor = (v) => {
    odakGecsin.current = true;
    setUnutuluyor(v);
  };
  useLayoutEffect(() => {
    if (!odakGecsin.current) return;
    odakGecsin.current = false;
    yerine.current?.focus();
  }, [unutuluyor]);
  const { acik, ad, ayar } = cihaz;
  const canli = canliOturum(durum, cihaz) !== null;
  const satirlar = turSatirlari(cihaz.tur);
  const ag = agEtiketi(durum.ag);
  const yaz = (alanlar) => cihazAyariYaz(cihaz, alanlar);
  const anahtar = (alan, etiket) => (
    <AnahtarDugmesi etiket={etiket} acik={ayar[alan]} degisti={(v) => yaz({ [alan]: v })} />
  );
  const dosyaGonder = () => gonder(komutlar.dosyaGonder(acik));
  const cozunurluk = cozunurlukSecenekleri(cihaz);
  const yenileme = yenilemeSecenekleri(cihaz);

  return (
    <>
      <div class="cihaz-karti">
        <Karo tur={cihaz.tur} boy={42} />
        <div class="bilgi">
          <span class="ad">{ad}</span>
          <span class="ozet">
            <span class={canli ? 'nokta yesil' : 'nokta'} aria-hidden="true" />
            {ozetSatiri(durum, cihaz)}
          </span>
        </div>
        {canli ? (
          <span class="dugmeler">
            <button type="button" class="dugme" onClick={dosyaGonder}>
              Dosya Gönder…
            </button>
            <button type="button" class="dugme" onClick={() => gonder(komutlar.baglantiyiKes(acik))}>
              Bağlantıyı Kes
            </button>
          </span>
        ) : null}
      </div>

      {ag !== null ? (
        <Grup
          baslik="Yer"
          not={
            cihaz.profil
              ? `Bu cihazın aşağıdaki ayarları yalnız “${ag}” ağındayken geçerli; başka ağda genel ayarlar kullanılır.`
              : null
          }
        >
          <Satir
            etiket={agSatiriEtiketi(durum)}
            aciklama="Evde ve ofiste farklı diziliş ya da çözünürlük: açınca buradaki değişiklikler yalnız bu ağda geçerli olur. Ağ değişince kendiliğinden geçilir."
          >
            <AnahtarDugmesi
              etiket="Bu ağa özel ayarlar"
              acik={cihaz.profil}
              degisti={(v) => gonder(komutlar.profil(acik, v))}
            />
          </Satir>
        </Grup>
      ) : null}

      <Grup baslik="Ekran" not={canli ? 'Ekran, fare ve klavye ayarları bir sonraki bağlantıda uygulanır.' : null}>
        <Satir
          dikey
          etiket="Diziliş"
          aciklama={`${ad} ekranını sürükleyip ${s.in} ekranının yanına, üstüne ya da altına bırakın; kenar boyunca kaydırarak farenin nereden geçeceğini seçin.`}
        >
          <DizilisAraci
            mac={durum.mac_ekrani}
            macAdi={durum.ad}
            cihaz={dizilisBoyutu(cihaz)}
            cihazAdi={ad}
            yer={ayar.yerlesim}
            kayma={ayar.kayma}
            degisti={(yerlesim, kayma) => yaz({ yerlesim, kayma })}
          />
        </Satir>
        <Satir
          etiket="Çözünürlük"
          aciklama={`Küçüğü seçilirse yazılar irileşir, ağ ve ${s.yalin} rahatlar; görüntü cihazın ekranına büyütülür.`}
        >
          <Secim
            etiket="Çözünürlük"
            deger={cozunurluk.deger}
            secenekler={cozunurluk.secenekler}
            degisti={(d) => yaz({ cozunurluk: cozunurlukSecimi(d) })}
          />
        </Satir>
        <Satir etiket="Yenileme hızı" aciklama={`Otomatikte ${s.yalin} yetişemezse yarısına iner.`}>
          <Secim
            etiket="Yenileme hızı"
            deger={yenileme.deger}
            secenekler={yenileme.secenekler}
            degisti={(d) => yaz({ hz: yenilemeSecimi(d) })}
          />
        </Satir>
        <Satir etiket="Kalite" aciklama={kaliteAciklamalari[ayar.kalite]}>
          <Secim etiket="Kalite" deger={ayar.kalite} secenekler={kaliteSecenekleri()} degisti={(d) => yaz({ kalite: d })} />
        </Satir>
        {satirlar.pilTasarrufu ? (
          <Satir
            etiket="Pil azalınca tasarruf"
            aciklama="Tabletin pili %20’nin altına inip şarjda değilse görüntü kendiliğinden pil tasarrufuna geçer; şarja takılınca döner."
          >
            {anahtar('pil_tasarrufu', 'Pil azalınca tasarruf')}
          </Satir>
        ) : null}
        <Satir
          etiket="Ayna"
          aciklama={`Ekranı genişletmek yerine ${s.in} ana ekranını aynen gösterir: sunum ve ders için. Dizilişin yerine geçer.`}
        >
          {anahtar('ayna', 'Ayna')}
        </Satir>
        <Satir etiket="Bilgi şeridi" aciklama="Kare hızı, Mbit ve gecikme ikinci ekranın üstünde görünür.">
          {anahtar('serit', 'Bilgi şeridi')}
        </Satir>
        <Satir etiket="Windows ekran ayarları" aciklama="Bağlıyken ikinci ekran Windows’un Ekran ayarında da görünür.">
          <button type="button" class="dugme" onClick={() => gonder(komutlar.ac('ekranlar'))}>
            Ekran Ayarları…
          </button>
        </Satir>
      </Grup>

      {satirlar.fareVeKlavye ? (
        <Grup baslik="Fare ve Klavye">
          <Satir
            etiket={`Bu cihazın faresi ve klavyesi ${s.i} kontrol etsin`}
            aciklama={`İmleç ikinci ekrandan ${s.in} kendi ekranına da geçer.`}
          >
            {anahtar('girdi', `Fare ve klavye ${s.i} kontrol etsin`)}
          </Satir>
          <Satir
            etiket="Çıkış kısayolu"
            rozet={<span class="rozet">Değiştirme yakında</span>}
            aciklama="İkinci ekrandan çıkıp Windows masaüstüne döner."
          >
            <span class="tuslar">Ctrl + Alt + Q</span>
          </Satir>
        </Grup>
      ) : null}

      {satirlar.dokunma ? (
        <Grup baslik="Dokunma" not="Jestler tablette çözülür; ayarlanabilir olmaları sonraki sürümde.">
          {DOKUNMA.map(([etiket, aciklama]) => (
            <Satir key={etiket} etiket={etiket} aciklama={aciklama} />
          ))}
        </Grup>
      ) : null}

      <Grup baslik="Paylaşım">
        <Satir etiket="Pano paylaşımı" aciklama={`Bilgisayarda kopyalanan metin ve görsel ${ad}’de yapıştırılır; tersi de.`}>
          {anahtar('pano', 'Pano paylaşımı')}
        </Satir>
        <Satir
          etiket="Dosya gönder"
          aciklama={`Menüdeki bağlı cihaz kartına dosya sürükleyin ya da “Dosya Gönder”e tıklayın. ${ad}’den gelenler İndirilenler klasörüne kaydedilir.`}
        >
          <button type="button" class="dugme" disabled={!canli} onClick={dosyaGonder}>
            Dosya Gönder…
          </button>
        </Satir>
        <Satir soluk etiket="Sayfayı öbür ekrana gönder" rozet={yakindaRozeti()} aciklama="Öndeki tarayıcı sekmesi öbür cihazda açılır.">
          <AnahtarDugmesi etiket="Sayfayı öbür ekrana gönder" acik={false} kapali />
        </Satir>
      </Grup>

      <Grup baslik="Cihaz">
        <Satir etiket="Bu cihazı unut" aciklama={unutAciklamasi(cihaz, unutuluyor, canli)}>
          {unutuluyor ? (
            <span class="dugmeler">
              <button ref={yerine} type="button" class="dugme" onClick={() => unutmayiSor(false)}>
                Vazgeç
              </button>
              <button type="button" class="dugme tehlike" onClick={() => gonder(komutlar.unut(acik))}>
                Unut
              </button>
            </span>
          ) : (
            <button ref={yerine} type="button" class="dugme tehlike" onClick={() => unutmayiSor(true)}>
              Unut…
            </button>
          )}
        </Satir>
      </Grup>
    </>
  );
}
