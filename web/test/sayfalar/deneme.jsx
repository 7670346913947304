// A test page for the shared controls and the style sheet's classes, built by the tests and served
// under the page's own policy in place of the bundle. Each control is owned as a screen owns it:
// it shows the snapshot's value and a change goes out as a command; failures are listed.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { AdAlani, AnahtarDugmesi, BolumKarosu, Grup, Isaret, Karo, Satir, Secim, yakindaRozeti } from '../../src/bilesenler/index.js';
import { durumuIzle } from '../../src/durum.js';
import { komutlar } from '../../src/komutlar.js';
import { kaliteSecenekleri } from '../../src/mantik/secenekler.js';
import { vurguyuIzle } from '../../src/tema.js';

const TURLER = ['Windows', 'Android', 'Mac', 'Ios', 'Harmony', 'Diger'];
const BOYLAR = [20, 30, 42, 44, 80];

function Deneme() {
  const durum = durumuIzle();
  vurguyuIzle(durum);
  const [hatalar, setHatalar] = useState([]);
  const [sahipsiz, setSahipsiz] = useState(0);
  if (!durum) return null;
  const u = durum.uygulama;
  const cihaz = durum.cihazlar[0];
  const yakala = (p) => p.catch((e) => setHatalar((h) => [...h, e]));
  const uygulamaYaz = (degisim) => yakala(komutlar.uygulamaYaz({ ...u, ...degisim }));
  return (
    <div class="pencere">
      <main class="icerik">
        <div class="icerik-govde">
          <Grup baslik="Genel" not="Grubun notu">
            <Satir etiket="Ağda görünür" aciklama="Ağdaki cihazlar bu bilgisayarı görür." rozet={<span class="rozet iyi">Açık</span>}>
              <AnahtarDugmesi etiket="Ağda görünür" acik={u.ag_gorunur} degisti={(v) => uygulamaYaz({ ag_gorunur: v })} />
            </Satir>
            <Satir etiket="Sahipsiz">
              <AnahtarDugmesi etiket="Sahipsiz anahtar" acik={false} />
            </Satir>
            <Satir etiket="Kapalı" soluk rozet={yakindaRozeti()}>
              <AnahtarDugmesi etiket="Kapalı anahtar" acik={false} kapali degisti={() => setSahipsiz((n) => n + 1)} />
            </Satir>
            <Satir etiket="Bilgisayarın adı" aciklama="">
              <AdAlani deger={u.ad} sistem={durum.sistem_adi} degisti={(ad) => uygulamaYaz({ ad })} />
            </Satir>
            <Satir etiket="Ağın adı">
              <AdAlani etiket="Ağın adı" uzunluk={40} deger={durum.ag?.ad ?? ''} sistem="Ağ" degisti={(ad) => yakala(komutlar.agAdi(ad))} />
            </Satir>
            <Satir etiket="Bilgi satırı" aciklama={['Bir ', <b key="b">kalın</b>, ' parça']} />
          </Grup>
          {cihaz ? (
            <Grup baslik={cihaz.ad}>
              <Satir etiket="Kalite">
                <Secim
                  etiket="Kalite"
                  deger={cihaz.ayar.kalite}
                  secenekler={kaliteSecenekleri()}
                  degisti={(v) => yakala(komutlar.ayarYaz(cihaz.acik, { ...cihaz.ayar, kalite: v }))}
                />
              </Satir>
              <Satir etiket="Kapalı seçim">
                <Secim etiket="Kapalı seçim" kapali deger="30" secenekler={[['30', '30 Hz'], ['60', '60 Hz']]} degisti={() => setSahipsiz((n) => n + 1)} />
              </Satir>
            </Grup>
          ) : null}
          <ul class="hatalar">
            {hatalar.map((h, i) => (
              <li key={i}>{h}</li>
            ))}
          </ul>
          <output class="sahipsiz">{sahipsiz}</output>
          <div class="karolar">
            {BOYLAR.map((boy) => TURLER.map((tur) => <Karo key={`${boy}${tur}`} tur={tur} boy={boy} />))}
            <BolumKarosu tur="gorunum" />
            <BolumKarosu tur="genel" />
          </div>
          <div class="isaretler">
            <Isaret yukseklik={36} />
            <Isaret yukseklik={36} dalgali dolu={Boolean(durum.bagli)} />
          </div>
          <div class="siniflar">
            <label class="arama">
              <input type="search" placeholder="Ara" />
            </label>
            <div class="ce-ad duzen">
              <input placeholder="MASAUSTU-1" />
            </div>
            <div class="ce">
              <div class="ce-sure">
                <span style={{ animationDuration: '60000ms' }} />
              </div>
              <div class="ce-haneler">
                <span class="hane" style={{ animationDelay: '100ms' }}>
                  1
                </span>
              </div>
              <div class="ce-daire">
                <svg width="40" height="40" viewBox="0 0 40 40" fill="none" stroke="currentColor">
                  <path d="M12 20l6 6 10-12" />
                </svg>
              </div>
            </div>
            <div class="yh">
              <div class="yh-cubuklar" style={{ '--sure': '6000ms' }}>
                <span class="gecti" />
                <span class="simdi" />
              </div>
            </div>
          </div>
        </div>
      </main>
    </div>
  );
}

render(<Deneme />, document.getElementById('root'));
