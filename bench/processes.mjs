// The launcher's processes as the benchmarks read them: the program with its web and network
// processes, their CPU time and their memory.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;

function children(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** The process and every process below it. */
export function tree(pid) {
  const found = [pid];
  for (let i = 0; i < found.length; i++) found.push(...children(found[i]));
  return found;
}

const comm = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

/** The kind of one of the launcher's processes: "web", "network" or "program" (anything else below it: "other"). */
export function kind(pid, root) {
  if (pid === root) return 'program';
  const name = comm(pid);
  if (name.startsWith('WebKitWebProces')) return 'web';
  if (name.startsWith('WebKitNetworkPr')) return 'network';
  return 'other';
}

/** CPU seconds (user + system) the process has used so far. */
export function cpuSeconds(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  } catch {
    return 0;
  }
}

/** The sum of the named fields of the process's smaps_rollup, MiB (0 once it has ended). */
function rollupMiB(pid, ...names) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return names.reduce((sum, name) => sum + Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]), 0) / 1024;
  } catch {
    return 0;
  }
}

/** PSS in MiB of one process (0 once it has ended). */
export const pssMiB = (pid) => rollupMiB(pid, 'Pss');

/**
 * Memory of one process no other process shares (private clean and dirty pages), MiB: unlike
 * PSS it does not fall when other copies of the same libraries start elsewhere on the machine.
 */
export const privateMiB = (pid) => rollupMiB(pid, 'Private_Clean', 'Private_Dirty');

/**
 * Anonymous memory of one process, MiB (`Anonymous:` of smaps_rollup): the heaps and buffers it
 * made itself, which no other program's start or end moves, unlike PSS and private memory.
 */
export const anonymousMiB = (pid) => rollupMiB(pid, 'Anonymous');

/** Peak resident memory (VmHWM) in MiB of one process. */
export function peakRssMiB(pid) {
  try {
    return Number(/^VmHWM:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
  } catch {
    return 0;
  }
}

/** Per kind: the processes' pids, and the sum of `measure` over them. */
export function byKind(root, measure) {
  const out = {};
  for (const pid of tree(root)) {
    const k = kind(pid, root);
    out[k] ??= { pids: [], value: 0 };
    out[k].pids.push(pid);
    out[k].value += measure(pid);
  }
  return out;
}

/**
 * The share of one core each kind used over `seconds` (1.0: one core busy), measured as the CPU
 * time its processes gained meanwhile; a process that started or ended meanwhile counts as far
 * as it was seen.
 */
export async function cpuShare(root, seconds) {
  const before = new Map(tree(root).map((pid) => [pid, cpuSeconds(pid)]));
  const start = performance.now();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const elapsed = (performance.now() - start) / 1000;
  const share = { program: 0, web: 0, network: 0, other: 0 };
  for (const pid of tree(root)) {
    const used = cpuSeconds(pid) - (before.get(pid) ?? 0);
    share[kind(pid, root)] += used / elapsed;
  }
  share.total = share.program + share.web + share.network + share.other;
  return share;
}

/** A straight line through (x, y) by least squares: its slope. */
export function slope(points) {
  const n = points.length;
  const mx = points.reduce((s, [x]) => s + x, 0) / n;
  const my = points.reduce((s, [, y]) => s + y, 0) / n;
  const sxy = points.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0);
  const sxx = points.reduce((s, [x]) => s + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : sxy / sxx;
}
