// The page is drawn without compositing: its styles' flat forms stand in for what only a
// compositor draws (blur behind an element). Put in at document start, before the first paint.
document.documentElement.dataset.compositing = "off";
