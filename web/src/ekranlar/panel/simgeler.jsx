// The tray panel's line drawings.
import { Cizim } from '../../bilesenler/Cizim.jsx';

export function ArtiSimgesi({ boy = 17 }) {
  return (
    <Cizim boy={boy}>
      <path d="M12 5v14M5 12h14" />
    </Cizim>
  );
}

// Two slider lines with their knobs.
export function AyarSimgesi({ boy = 17 }) {
  return (
    <Cizim boy={boy}>
      <path d="M4 8h9M19 8h1M4 16h1M11 16h9" />
      <circle cx="16" cy="8" r="2.5" />
      <circle cx="8" cy="16" r="2.5" />
    </Cizim>
  );
}

export function GucSimgesi({ boy = 17 }) {
  return (
    <Cizim boy={boy}>
      <path d="M12 3.5v8" />
      <path d="M7.2 6.3a7.5 7.5 0 1 0 9.6 0" />
    </Cizim>
  );
}

// A tablet lying sideways, its button on the right.
export function TabletSimgesi({ boy = 26 }) {
  return (
    <Cizim boy={boy} kalinlik={1.8}>
      <rect x="2.5" y="5" width="19" height="14" rx="2.5" />
      <path d="M18.5 11v2" />
    </Cizim>
  );
}

export function MonitorSimgesi({ boy = 20 }) {
  return (
    <Cizim boy={boy} kalinlik={1.8}>
      <rect x="3" y="4" width="18" height="12" rx="2" />
      <path d="M12 16v4M8 20h8" />
    </Cizim>
  );
}

// A wide and a narrow screen side by side.
export function DizilisSimgesi({ boy = 20 }) {
  return (
    <Cizim boy={boy} kalinlik={1.8}>
      <rect x="2" y="6" width="12" height="10" rx="1.5" />
      <rect x="16" y="8" width="6" height="8" rx="1.2" />
      <path d="M6 19.5h4" />
    </Cizim>
  );
}

// An arrow over a base line: upwards to send, downwards to receive or install.
export function OkSimgesi({ boy = 16, yukari = false }) {
  return (
    <Cizim boy={boy}>
      {yukari ? <path d="M12 15V4M7 9l5-5 5 5" /> : <path d="M12 4v11M7 10l5 5 5-5" />}
      <path d="M5 20h14" />
    </Cizim>
  );
}

export function CarpiSimgesi({ boy = 14 }) {
  return (
    <Cizim boy={boy} kalinlik={2.2}>
      <path d="M6 6l12 12M18 6L6 18" />
    </Cizim>
  );
}

// A document with a folded corner.
export function BelgeSimgesi({ boy = 22 }) {
  return (
    <Cizim boy={boy} kalinlik={1.8}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
    </Cizim>
  );
}

export function SagOkSimgesi({ boy = 14 }) {
  return (
    <Cizim boy={boy} kalinlik={2.2}>
      <path d="M9 6l6 6-6 6" />
    </Cizim>
  );
}
