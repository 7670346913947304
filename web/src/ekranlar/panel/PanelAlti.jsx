// The panel's footer: the network, and the version that opens what's new.
import { agYazisi } from '../../mantik/panel.js';
import { paneldenAc } from './eylemler.js';

export function PanelAlti({ durum }) {
  return (
    <div class="mn-alt">
      <span class="tek-satir">{agYazisi(durum.ag)}</span>
      <button type="button" class="mn-surum" title="Bu sürümdeki yenilikler" onClick={() => paneldenAc('yenilikler')}>
        Sürüm {durum.surum}
      </button>
    </div>
  );
}
