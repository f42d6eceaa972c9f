// The kit draws each dialog inside a focusable layer that also holds its backdrop. A press on the
// backdrop would give that layer the focus, outside the dialog, where the Escape key no longer
// reaches the dialog. Such a press leaves the focus where it was, inside the dialog.

/** Whether the pressed element lies in a dialog's layer but outside the dialog itself. */
function besideDialog(target: EventTarget | null): boolean {
  if (!(target instanceof Element) || target.closest("[role=dialog]")) return false;
  const layer = target.closest('[tabindex="-1"]');
  return layer?.querySelector(':scope > [data-slot="wrapper"] [role=dialog]') != null;
}

/** Keeps the focus in every dialog of `root` when its backdrop is pressed; returns the undo. */
export function keepFocusInDialogs(root: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (besideDialog(event.target)) event.preventDefault();
  };
  root.addEventListener("mousedown", onMouseDown, true);
  return () => root.removeEventListener("mousedown", onMouseDown, true);
}
