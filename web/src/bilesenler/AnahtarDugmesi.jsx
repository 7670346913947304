// An on/off switch that shows what its owner passes and never flips itself: a press only reports
// the wished state, and the switch moves when the owner passes the stored value back.
export function AnahtarDugmesi({ acik, etiket, kapali, degisti }) {
  return (
    <button
      type="button"
      role="switch"
      class="anahtar"
      aria-checked={acik ? 'true' : 'false'}
      aria-label={etiket}
      disabled={Boolean(kapali)}
      onClick={() => degisti?.(!acik)}
    >
      <span />
    </button>
  );
}
