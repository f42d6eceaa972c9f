// The window's document never scrolls: each page scrolls its own content box. So the kit's scroll
// lock of an opening dialog, drawer or menu locks nothing, and costs a layout of the whole page in
// the middle of the opening, then a restyle of all of it, and the same again at the close.
export const noScrollLock = { shouldBlockScroll: false } as const;
