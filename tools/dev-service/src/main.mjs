#!/usr/bin/env node
// Runs the substitute member service with its push endpoint, update server
// and geolocation service until SIGINT or SIGTERM. Prints one line
// `ready {...}` with the ports once every server listens.
import { parseArgs } from 'node:util';
import { DEFAULTS, startServices } from './services.mjs';

const env = process.env;
const USAGE = `usage: node src/main.mjs [options]
  --host ADDR            address to bind (default 127.0.0.1; env DEV_SERVICE_HOST)
  --member-port N        member service, pictures, downloads, control (default 8787; env DEV_SERVICE_MEMBER_PORT)
  --push-port N          WebSocket push endpoint (default 64999; env DEV_SERVICE_PUSH_PORT)
  --update-port N        update server (default 9000; env DEV_SERVICE_UPDATE_PORT)
  --geo-port N           geolocation service (default 8788; env DEV_SERVICE_GEO_PORT)
  --push-key KEY         16-character push channel key (default Tv7Ludora2Push16; env DEV_SERVICE_PUSH_KEY)
  --login-delay-ms N     QR tickets authorise themselves after N ms; --login-delay-ms=-1 waits for
                         the control request (default 3000)
  --order-polls N        status polls before an order is paid (default 3)
  --games N              length of the game list: the sample games, then generated ones up to N
                         (default: the sample games alone)
  --hostile              the game list, carousel, notice list and site configuration answer with
                         fields of the wrong type (objects, lists, numbers, null, huge texts)
  --signer PATH          release signing tool, run as PATH KEY INPUT OUTPUT PRODUCT VERSION (env DEV_SERVICE_SIGNER)
  --signing-key PATH     publisher private key for the signing tool (env DEV_SERVICE_SIGNING_KEY)
  Port 0 picks a free port; the ready line tells which.`;

function port(value, name) {
  if (value === undefined) return undefined;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`${name} must be a port number, not ${value}`);
  return n;
}

function integer(value, name) {
  if (value === undefined) return undefined;
  const n = Number(value);
  if (!Number.isInteger(n)) throw new Error(`${name} must be a whole number, not ${value}`);
  return n;
}

let options;
try {
  const { values } = parseArgs({
    options: {
      host: { type: 'string' },
      'member-port': { type: 'string' },
      'push-port': { type: 'string' },
      'update-port': { type: 'string' },
      'geo-port': { type: 'string' },
      'push-key': { type: 'string' },
      'login-delay-ms': { type: 'string' },
      'order-polls': { type: 'string' },
      games: { type: 'string' },
      hostile: { type: 'boolean' },
      signer: { type: 'string' },
      'signing-key': { type: 'string' },
      help: { type: 'boolean' },
    },
  });
  if (values.help) {
    console.log(USAGE);
    process.exit(0);
  }
  options = {
    host: values.host ?? env.DEV_SERVICE_HOST ?? DEFAULTS.host,
    memberPort: port(values['member-port'] ?? env.DEV_SERVICE_MEMBER_PORT, 'member port'),
    pushPort: port(values['push-port'] ?? env.DEV_SERVICE_PUSH_PORT, 'push port'),
    updatePort: port(values['update-port'] ?? env.DEV_SERVICE_UPDATE_PORT, 'update port'),
    geoPort: port(values['geo-port'] ?? env.DEV_SERVICE_GEO_PORT, 'geo port'),
    pushKey: values['push-key'] ?? env.DEV_SERVICE_PUSH_KEY,
    loginDelayMs: integer(values['login-delay-ms'], 'login delay'),
    orderPolls: integer(values['order-polls'], 'order polls'),
    gameCount: integer(values.games, 'games'),
    hostile: values.hostile,
    signer: values.signer ?? env.DEV_SERVICE_SIGNER,
    signingKey: values['signing-key'] ?? env.DEV_SERVICE_SIGNING_KEY,
  };
} catch (err) {
  console.error(`${err.message}\n${USAGE}`);
  process.exit(2);
}

let services;
try {
  services = await startServices(options);
} catch (err) {
  console.error(`dev-service: cannot start: ${err.message}`);
  process.exit(1);
}

console.log(`ready ${JSON.stringify(services.ports)}`);

let stopping = false;
async function stop() {
  if (stopping) return;
  stopping = true;
  await services.close();
  process.exit(0);
}
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
