/** Loads the whole interface anew from the current address. */
export function reloadPage() {
  window.location.reload();
}
