// The geolocation service: GET /json/ answers the looked-up record. Its
// members can be changed or removed through the control endpoint to give
// the failure answers.
import { send, sendJson } from './http-kit.mjs';

export function defaultGeoRecord() {
  return {
    status: 'success',
    country: '中国',
    countryCode: 'CN',
    region: 'ZJ',
    regionName: '浙江',
    city: '杭州',
    zip: '310000',
    lat: 30.2943,
    lon: 120.1663,
    timezone: 'Asia/Shanghai',
    isp: 'Chinanet',
    query: null,
  };
}

export class GeoService {
  constructor() {
    this.reset();
  }

  reset() {
    this.record = defaultGeoRecord();
    this.raw = null;
  }

  // Merges members into the record; a member given as null is removed
  // ("query" null answers the requester's address). A text replaces the
  // whole answer body.
  change(update) {
    if (typeof update === 'string') {
      this.raw = update;
      return;
    }
    this.raw = null;
    for (const [k, v] of Object.entries(update)) {
      if (v === null && k !== 'query') delete this.record[k];
      else this.record[k] = v;
    }
  }

  handler() {
    return async (req, res, url) => {
      if (req.method !== 'GET' || url.pathname !== '/json/') {
        send(res, 404, 'text/plain; charset=utf-8', 'not found');
        return;
      }
      if (this.raw !== null) {
        send(res, null, 'application/json; charset=utf-8', this.raw);
        return;
      }
      const answer = { ...this.record };
      if ('query' in answer && answer.query === null) answer.query = (req.socket.remoteAddress ?? '').replace(/^::ffff:/, '');
      sendJson(res, answer);
    };
  }
}
