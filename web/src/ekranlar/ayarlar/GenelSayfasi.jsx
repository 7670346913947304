// The general page: this computer's name, the current network's name, updates, start at login,
// new devices, and what the host reports of the virtual display driver and the iPad cable. Every
// control shows the last snapshot; its own state is only the update check's.
import { useEffect, useRef, useState } from 'preact/hooks';
import { AdAlani, AnahtarDugmesi, Grup, Satir } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { denetimYazisi, guncelleDugmesi, surumSatiri } from '../../mantik/genel.js';
import { gonder, uygulamaAyariYaz } from './yaz.js';

const rozet = (iyi, yazi) => <span class={iyi ? 'rozet iyi' : 'rozet kotu'}>{yazi}</span>;

function GuncellemeGrubu({ durum }) {
  const [bakiliyor, setBakiliyor] = useState(false);
  const [sonuc, setSonuc] = useState(null);
  // A check still running when the page goes away ends unseen.
  const duruyor = useRef(true);
  useEffect(() => () => (duruyor.current = false), []);

  const denetle = () => {
    setBakiliyor(true);
    setSonuc(null);
    komutlar.guncellemeDenetle().then(
      (surum) => duruyor.current && setSonuc(denetimYazisi({ surum })),
      (hata) => duruyor.current && setSonuc(denetimYazisi({ hata: String(hata?.message ?? hata) })),
    ).finally(() => duruyor.current && setBakiliyor(false));
  };

  const g = durum.guncelleme;
  const satir = surumSatiri(durum, sonuc);
  const dugme = guncelleDugmesi(g.iniyor);
  return (
    <Grup baslik="Güncellemeler">
      <Satir
        etiket="Güncellemeleri kendiliğinden denetle"
        aciklama="Yeni sürüm çıkınca menünün başında çubuk görünür; tıklayınca iner ve kurulur."
      >
        <AnahtarDugmesi
          etiket="Güncellemeleri kendiliğinden denetle"
          acik={durum.uygulama.otomatik_guncelle}
          degisti={(v) => uygulamaAyariYaz(durum, { otomatik_guncelle: v })}
        />
      </Satir>
      <Satir etiket={satir.etiket} aciklama={satir.aciklama}>
        {g.surum ? (
          <button type="button" class="dugme ana" disabled={dugme.kapali} onClick={() => gonder(komutlar.guncelleKur())}>
            {dugme.yazi}
          </button>
        ) : (
          <button type="button" class="dugme" disabled={bakiliyor} onClick={denetle}>
            {bakiliyor ? 'Bakılıyor…' : 'Şimdi Denetle'}
          </button>
        )}
      </Satir>
      <Satir etiket="Yenilikler" aciklama="Bu sürümde gelenler.">
        <button type="button" class="dugme" onClick={() => gonder(komutlar.pencere('yenilikler'))}>
          Göster…
        </button>
      </Satir>
    </Grup>
  );
}

export function GenelSayfasi({ durum }) {
  const u = durum.uygulama;
  const ag = durum.ag;
  const sanal = durum.sanal_ekran;
  const ipad = durum.ipad_kablo;
  return (
    <>
      <Grup
        baslik="Bu Bilgisayar"
        not="Aynı ağda aynı adlı iki bilgisayar varsa birine farklı bir ad verin. Tabletler bilgisayarı adından değil anahtarından tanır; ad yalnız listede görünür."
      >
        <Satir etiket="Ad" aciklama="Tabletlerin listesinde ve bağlantıda görünen ad. Boş bırakılırsa sistemdeki ad kullanılır.">
          <AdAlani deger={u.ad} sistem={durum.sistem_adi} degisti={(ad) => uygulamaAyariYaz(durum, { ad })} />
        </Satir>
      </Grup>

      {ag ? (
        <Grup
          baslik="Bu Ağ"
          not="Cihazların ayarlarında “Bu ağa özel ayarlar” açılırsa o ayarlar yalnız bu ağdayken geçerli olur."
        >
          <Satir etiket="Ağın adı" aciklama={`Bu ağa (${ag.anahtar}.x) bir ad verin: “Ev”, “Ofis”.`}>
            <AdAlani
              etiket="Ağın adı"
              uzunluk={40}
              deger={ag.ad}
              sistem={`${ag.anahtar}.x`}
              degisti={(ad) => gonder(komutlar.agAdi(ad))}
            />
          </Satir>
        </Grup>
      ) : null}

      <GuncellemeGrubu durum={durum} />

      <Grup baslik="Başlangıç">
        <Satir etiket="Windows açılınca başlat" aciklama="Ravez Oduvavi görev çubuğunun bildirim alanında hazır bekler.">
          <AnahtarDugmesi
            etiket="Açılınca başlat"
            acik={durum.giriste_baslat}
            degisti={(v) => gonder(komutlar.giristeBaslat(v))}
          />
        </Satir>
      </Grup>

      <Grup baslik="Yeni Cihazlar" not="Cihaz Ekle penceresi kapalıyken tanınmayan cihazlar bağlanamaz, onay da istenmez.">
        <Satir
          etiket="Cihaz ekle"
          aciklama="Yeni bir bilgisayarı ya da tableti eşleştirir: iki ekranda aynı kod görünür, siz onaylarsınız."
        >
          <button type="button" class="dugme" onClick={() => gonder(komutlar.pencere('cihaz-ekle'))}>
            Cihaz Ekle…
          </button>
        </Satir>
        <Satir
          etiket="Ağda görünür ol"
          aciklama={`Aynı ağdaki cihazlar bu bilgisayarı (${durum.ad}) listede görür. Kapalıyken adresle bağlanılır.`}
        >
          <AnahtarDugmesi
            etiket="Ağda görünür ol"
            acik={u.ag_gorunur}
            degisti={(v) => uygulamaAyariYaz(durum, { ag_gorunur: v })}
          />
        </Satir>
      </Grup>

      {sanal ? (
        <Grup
          baslik="Sanal Ekran"
          not="Sürücü: VirtualDrivers/Virtual-Dizoved-Driver (açık kaynak, imzalı). Bağlantı sürerken bir monitör ekler, bitince kaldırır."
        >
          <Satir
            etiket="Sanal ekran sürücüsü"
            rozet={rozet(sanal.kurulu, sanal.kurulu ? 'Kurulu' : 'Kurulu değil')}
            aciklama={
              sanal.kurulu
                ? 'Bağlanan cihazın çözünürlüğünde ikinci ekran açılır.'
                : 'Kurulu değil: ikinci ekran yerine bu bilgisayarın ekranı yayınlanır.'
            }
          />
          <Satir
            etiket="Yönetici izni"
            rozet={rozet(sanal.yonetici, sanal.yonetici ? 'Var' : 'Yok')}
            aciklama="Sanal ekranı açıp kapatmak için Ravez Oduvavi yönetici olarak çalışmalı."
          />
        </Grup>
      ) : null}

      {ipad ? (
        <Grup baslik="USB Kablosu" not="Kabloyla takılan tablet kendiliğinden bağlanır; ağ gerekmez.">
          {ipad.apple ? (
            <Satir
              etiket="iPad"
              rozet={rozet(true, 'Hazır')}
              aciklama="Apple Devices kurulu: iPad kabloyla takılınca bağlanır."
            />
          ) : (
            <Satir
              etiket="iPad"
              rozet={rozet(false, 'Apple Devices gerekli')}
              aciklama="iPad’in kabloyla bağlanması için Apple’ın ücretsiz Apple Devices uygulaması gerekli (Microsoft Store)."
            >
              <button type="button" class="dugme" onClick={() => gonder(komutlar.ac('apple-devices'))}>
                Microsoft Store’da Aç…
              </button>
            </Satir>
          )}
        </Grup>
      ) : null}
    </>
  );
}
