// Enter and exit variants as the kit's modals, drawers and tooltips take them (motionProps).
export const modalMotion = {
  variants: {
    enter: { opacity: 1, y: 0, transition: { type: "spring", bounce: 0.5, duration: 0.8 } },
    exit: { y: -100, opacity: 0, transition: { type: "spring", bounce: 0.4, duration: 0.6 } },
  },
} as const;

export const drawerMotion = {
  variants: {
    enter: { opacity: 1, x: 0, transition: { type: "spring", bounce: 0.4, duration: 0.8 } },
    exit: { x: 100, opacity: 0, transition: { type: "spring", bounce: 0.3, duration: 0.6 } },
  },
} as const;

export const tooltipMotion = {
  variants: {
    enter: { opacity: 1, y: 0, transition: { type: "spring", bounce: 0.5, duration: 0.5 } },
    exit: { y: -50, opacity: 0, transition: { type: "spring", bounce: 0.4, duration: 0.3 } },
  },
} as const;

export const scaleMotion = {
  variants: {
    enter: { opacity: 1, scale: 1, transition: { ease: "easeOut", duration: 0.2 } },
    exit: { opacity: 0, scale: 0, transition: { ease: "easeIn", duration: 0.15 } },
  },
} as const;
