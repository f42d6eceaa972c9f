// The journeys' harness for the benchmarks: launchers of this build (BUILD names another build
// folder) against the substitute service, and the pages opened as the journeys open them. The
// harness reads its settings when loaded, so they are set before it is.
import { join, resolve } from 'node:path';

export const root = resolve(import.meta.dirname, '..');
export const build = resolve(process.env.BUILD ?? join(root, 'build'));
process.env.LUDORA_LAUNCHER ??= join(build, 'src', 'TevrinLudora.exe');
process.env.DEV_SERVICE_MAIN ??= join(root, 'tools', 'dev-service', 'src', 'main.mjs');
process.env.SCREENSHOT_DIR ??= join(build, 'screenshots');

export const harness = await import('../tests/ui-e2e/harness.mjs');
export const pages = await import('../tests/ui-e2e/journeys/member-pages.mjs');
