import sprite from "@/assets/icons.svg?raw";

const spriteId = "ludora-icon-sprite";

/** Puts the symbol sprite (`<use href="#icon-view">`) into the document, once. */
export function installIconSprite(doc: Document = document) {
  if (doc.getElementById(spriteId)) return;
  const holder = doc.createElement("div");
  holder.innerHTML = sprite;
  const svg = holder.querySelector("svg")!;
  svg.id = spriteId;
  doc.body.prepend(svg);
}
