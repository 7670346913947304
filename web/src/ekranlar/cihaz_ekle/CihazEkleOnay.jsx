// The approval view: the device that asks, the six-digit code to compare with its screen, and the
// two answers. The answer carries the code shown here, so it reaches only this request.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { Karo } from '../../bilesenler/index.js';
import { komutlar } from '../../komutlar.js';
import { sozcukBicimleri } from '../../mantik/adlar.js';
import { geriSayimSuresi, istekSatiri, kodKutulari } from '../../mantik/cihaz_ekle.js';
import { KalkanSimgesi, OnaySimgesi } from './simgeler.jsx';

const yoksay = () => {};

// The countdown runs from full over what was left of the wait when this code was first shown; a
// later snapshot of the same request does not restart it.
function GeriSayim({ kod, bitis }) {
  const ilk = useRef(null);
  if (ilk.current?.kod !== kod) ilk.current = { kod, sure: geriSayimSuresi(bitis, Date.now()) };
  return (
    <div class="ce-sure">
      <span key={kod} style={{ animationDuration: `${ilk.current.sure}ms` }} />
    </div>
  );
}

function KodKutulari({ kod }) {
  return (
    <div class="ce-haneler" role="img" aria-label={`Eşleşme kodu ${kod}`}>
      {kodKutulari(kod).map((k, i) =>
        k.tur === 'ayrac' ? (
          <span key={i} class="ayrac" />
        ) : (
          <span key={i} class="hane" style={{ animationDelay: `${k.gecikme}ms` }}>
            {k.karakter}
          </span>
        ),
      )}
    </div>
  );
}

export function CihazEkleOnay({ durum }) {
  const onay = durum.onay;
  const onayla = useRef(null);
  // Focused from the first frame: Enter right after the request appears confirms it.
  useLayoutEffect(() => {
    onayla.current?.focus();
  }, []);
  const yanitla = (kabul) => komutlar.onayYanit(kabul, onay.kod).catch(yoksay);
  return (
    <>
      <div class="ce-govde ce-onay">
        <div class="ce-istek ce-gir">
          <span class="halka" />
          <Karo tur={onay.tur} boy={80} />
        </div>
        <div class="ce-yeni">Yeni cihaz bağlanmak istiyor</div>
        <h1 class="tek-satir" title={onay.ad}>
          {onay.ad}
        </h1>
        <p class="ce-kaynak">{istekSatiri(onay)}</p>
        <KodKutulari kod={onay.kod} />
        <p>
          Bu kod {onay.ad} ekranındakiyle aynıysa onaylayın. Aynı değilse ya da bu cihazı tanımıyorsanız reddedin.
        </p>
        <div class="ce-not">
          <KalkanSimgesi boy={16} />
          <span>
            Onaylarsanız bu cihaz sonraki bağlantılarda sormadan bağlanır ve bu {sozcukBicimleri.i} fare ve klavyeyle
            kullanabilir.
          </span>
        </div>
      </div>
      <GeriSayim kod={onay.kod} bitis={onay.bitis} />
      <div class="ce-alt">
        <button type="button" class="ce-dugme genis" onClick={() => yanitla(false)}>
          Reddet
        </button>
        <button type="button" class="ce-dugme ana genis" ref={onayla} onClick={() => yanitla(true)}>
          <OnaySimgesi />
          Onayla
        </button>
      </div>
    </>
  );
}
