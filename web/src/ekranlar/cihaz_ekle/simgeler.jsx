// The add-device window's line drawings.
import { Cizim } from '../../bilesenler/Cizim.jsx';

// This host: a monitor on a stand.
export function BilgisayarSimgesi({ boy = 24, renk }) {
  return (
    <Cizim boy={boy} renk={renk}>
      <rect x="3" y="4" width="18" height="12" rx="2" />
      <path d="M12 16v4M8 20h8" />
    </Cizim>
  );
}

// A tablet lying flat.
export function TabletSimgesi({ boy = 18 }) {
  return (
    <Cizim boy={boy}>
      <rect x="2.5" y="5" width="19" height="14" rx="2.5" />
      <path d="M18.5 11v2" />
    </Cizim>
  );
}

export function TelefonSimgesi({ boy = 18 }) {
  return (
    <Cizim boy={boy}>
      <rect x="7" y="2.5" width="10" height="19" rx="2.5" />
      <path d="M11 18.5h2" />
    </Cizim>
  );
}

export function DizustuSimgesi({ boy = 18 }) {
  return (
    <Cizim boy={boy}>
      <rect x="4.5" y="5" width="15" height="10.5" rx="1.5" />
      <path d="M2 19h20" />
    </Cizim>
  );
}

export function ListeSimgesi({ boy = 18 }) {
  return (
    <Cizim boy={boy}>
      <path d="M9 6h11M9 12h11M9 18h11" />
      <path d="M4.5 6h.01M4.5 12h.01M4.5 18h.01" stroke-width="3" />
    </Cizim>
  );
}

export function KalkanSimgesi({ boy = 18, onayli = false }) {
  return (
    <Cizim boy={boy}>
      <path d="M12 3l7.5 3v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z" />
      {onayli ? <path d="M8.8 12l2.2 2.2 4.2-4.4" /> : null}
    </Cizim>
  );
}

export function KalemSimgesi({ boy = 12 }) {
  return (
    <Cizim boy={boy} kalinlik={2.2}>
      <path d="M15.5 4.5l4 4L9 19l-5 1 1-5z" />
      <path d="M13.5 6.5l4 4" />
    </Cizim>
  );
}

export function OnaySimgesi({ boy = 16, kalinlik = 2.6 }) {
  return (
    <Cizim boy={boy} kalinlik={kalinlik}>
      <path d="M5 12.5l4.5 4.5L19 7.5" />
    </Cizim>
  );
}
