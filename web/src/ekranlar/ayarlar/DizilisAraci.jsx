// The arrangement editor: the main screen and the device's screen to scale in a 230-pixel panel.
// The device's rectangle is dragged to a side and along it, or moved with the arrow keys; a drop
// or a key reports (side, offset) through `degisti`. It keeps no copy of the arrangement: it draws
// the stored values it is given, and a change shows when the next snapshot carries it.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  ILK_GENISLIK,
  birakmaDegisimi,
  cihazEtiketi,
  dizilisYerlesimi,
  genislikGuncelle,
  suruklemeHedefi,
  tusDegisimi,
} from '../../mantik/yerlesim.js';

const px = (n) => `${n}px`;
const kutu = (r) => ({ left: px(r.sol), top: px(r.ust), width: px(r.genislik), height: px(r.yukseklik) });

export function DizilisAraci({ mac, macAdi, cihaz, cihazAdi, yer, kayma, degisti }) {
  const panel = useRef(null);
  const [W, setW] = useState(ILK_GENISLIK);
  // {px, py, gx, gy}: the pointer in panel coordinates and its grab offset from the rectangle.
  const [surukleme, setSurukleme] = useState(null);
  const suruklemeRef = useRef(null);
  const suruklemeAyarla = (s) => {
    suruklemeRef.current = s;
    setSurukleme(s);
  };

  const olc = (olculen) => setW((w) => genislikGuncelle(w, olculen));
  // Every drawing reads the panel's width; the next snapshot's drawing picks up a resized window.
  useLayoutEffect(() => {
    if (panel.current) olc(panel.current.clientWidth);
  });

  const l = dizilisYerlesimi(W, yer, kayma, mac, cihaz);
  const surukleniyor = surukleme !== null;
  const cizilen = surukleniyor
    ? { sol: surukleme.px - surukleme.gx, ust: surukleme.py - surukleme.gy, genislik: l.cihaz.genislik, yukseklik: l.cihaz.yukseklik }
    : l.cihaz;
  const hedef = surukleniyor ? suruklemeHedefi(l, mac, cihaz, cizilen.sol, cizilen.ust) : null;

  // The pointer in panel coordinates; each pointer event also measures the panel.
  const konum = (e) => {
    const r = panel.current.getBoundingClientRect();
    olc(r.width);
    return { px: e.clientX - r.left, py: e.clientY - r.top };
  };

  const basildi = (e) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const k = konum(e);
    suruklemeAyarla({ ...k, gx: k.px - l.cihaz.sol, gy: k.py - l.cihaz.ust });
  };
  const kipirdadi = (e) => {
    const s = suruklemeRef.current;
    if (!s) return;
    suruklemeAyarla({ ...s, ...konum(e) });
  };
  const birakildi = (e) => {
    const s = suruklemeRef.current;
    if (!s) return;
    const k = konum(e);
    const h = suruklemeHedefi(l, mac, cihaz, k.px - s.gx, k.py - s.gy);
    const d = birakmaDegisimi(yer, l.cihaz, h);
    suruklemeAyarla(null);
    if (d) degisti(d.yan, d.kayma);
  };
  const iptal = () => {
    if (suruklemeRef.current) suruklemeAyarla(null);
  };
  const tus = (e) => {
    const { islendi, degisim } = tusDegisimi(e.key, e.shiftKey, yer, kayma, mac, cihaz);
    if (!islendi) return;
    e.preventDefault();
    if (degisim) degisti(degisim.yan, degisim.kayma);
  };

  return (
    <div
      class="dizilis"
      ref={panel}
      onPointerMove={kipirdadi}
      onPointerUp={birakildi}
      onPointerCancel={iptal}
      onLostPointerCapture={iptal}
    >
      <div class="dizilis-mac" style={kutu(l.mac)}>
        <span class="dizilis-cubuk" aria-hidden="true" />
        <span class="dizilis-ad">{macAdi}</span>
      </div>
      {hedef ? (
        <div
          class="dizilis-hedef"
          aria-hidden="true"
          style={kutu({ sol: hedef.sol, ust: hedef.ust, genislik: l.cihaz.genislik, yukseklik: l.cihaz.yukseklik })}
        />
      ) : null}
      <button
        type="button"
        class={surukleniyor ? 'dizilis-cihaz suruklen' : 'dizilis-cihaz'}
        aria-label={cihazEtiketi(cihazAdi, macAdi, yer)}
        style={kutu(cizilen)}
        onPointerDown={basildi}
        onKeyDown={tus}
      >
        <span class="dizilis-ad">{cihazAdi}</span>
      </button>
    </div>
  );
}
