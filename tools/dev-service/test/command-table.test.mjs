import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { operations } from '../src/member-service.mjs';

// The launcher's member-service commands as its build wrote them (ludora-command-names).
const table = process.env.LUDORA_COMMAND_OPERATIONS;

test("the service answers exactly the operations of the launcher's command table", { skip: !table && 'no build at hand' }, () => {
  const rows = JSON.parse(readFileSync(table, 'utf8'));
  // The service routes by the path alone; a query in the table's path carries an argument.
  const launcher = rows.map(({ method, path }) => `${method} ${path.split('?')[0]}`).sort();
  const service = operations.map(([method, path]) => `${method} ${path}`).sort();
  assert.deepEqual(service, launcher);
  // One command for each operation: two commands of one path would be answered alike.
  assert.equal(new Set(launcher).size, launcher.length);
});
