// Sample content of the substitute member service. Picture paths are below
// /uploads/ and relative to the service's base address; download, guide and
// site addresses are absolute and point back at this service.

const HOUR = 3600;
const DAY = 24 * HOUR;

// Captions of the generated pictures, by picture stem.
export const pictureCaptions = new Map([
  ['logo', '苍穹游戏盒'],
  ['qr-service', '客服'],
  ['avatar-10086', '云'],
  ['avatar-10087', '新'],
  ['avatar-10088', '老'],
  ['mark-vip1', '白银'],
  ['mark-vip2', '黄金'],
  ['mark-vip3', '钻石'],
  ['tag-hot', '热'],
  ['tag-new', '新'],
  ['vip-banner-1', '白银会员'],
  ['vip-banner-2', '黄金会员'],
  ['vip-banner-3', '钻石会员'],
]);

const games = [
  {
    id: 101,
    name: '龙城霸业',
    yxms: '经典复古传奇，万人同屏攻沙',
    tags: '传奇,复古,PK',
    isad: 1,
    hot: 1,
    showtime: 1,
    otimeOffset: -3 * DAY,
    tag: 'tag-hot',
    cdkey: 'LCBY2026VIP',
    bs: '金币 x100000、强化石 x20、坐骑体验卡 x1',
    size: 96 * 1024,
    htype: 2,
    h1name: '元宝',
    h2name: '绑定元宝',
    zftype: '1,2,3',
  },
  {
    id: 102,
    name: '天剑奇缘',
    yxms: '唯美仙侠，御剑江湖恩怨情仇',
    tags: '仙侠,国风',
    isad: 1,
    hot: '1',
    showtime: 1,
    otimeOffset: 2 * HOUR,
    tag: 'tag-new',
    cdkey: 'TJQY8888',
    bs: '仙玉 x500、灵兽蛋 x1',
    size: 640 * 1024,
    htype: 1,
    h1name: '仙玉',
    h2name: '',
    zftype: '1,2,7,3',
  },
  {
    id: 103,
    name: '烈焰战神',
    yxms: '热血战斗，爆装打金一刀满级',
    tags: '传奇,打金',
    isad: 1,
    hot: 0,
    showtime: 1,
    otimeOffset: 3 * DAY + 5 * HOUR,
    tag: '',
    cdkey: '',
    bs: '',
    size: 1536 * 1024,
    htype: 2,
    h1name: '钻石',
    h2name: '金券',
    zftype: '1,4,5',
  },
  {
    id: 104,
    name: '三国志·群英',
    yxms: '策略国战，运筹帷幄决胜千里',
    tags: '策略,三国',
    isad: 1,
    hot: 1,
    showtime: 0,
    otimeOffset: -30 * DAY,
    tag: 'tag-hot',
    cdkey: '   ',
    bs: '',
    size: 200 * 1024,
    htype: 1,
    h1name: '金锭',
    h2name: '',
    zftype: '2,3',
  },
  {
    id: 105,
    name: '星海远征',
    yxms: '科幻星际，舰队征服银河',
    tags: '',
    isad: 1,
    hot: 0,
    showtime: 1,
    otimeOffset: 0,
    tag: '',
    cdkey: 'XHYZ-START',
    bs: '星钻 x300',
    size: 48 * 1024,
    htype: 1,
    h1name: '星钻',
    h2name: '',
    zftype: '1',
  },
  {
    id: 106,
    name: '蜀山剑侠传',
    yxms: '修仙问道，蜀山论剑',
    tags: '仙侠,修仙,挂机',
    isad: '1',
    hot: 1,
    showtime: 1,
    otimeOffset: -DAY,
    tag: '',
    cdkey: '',
    bs: '',
    size: 64 * 1024,
    htype: 1,
    h1name: '灵石',
    h2name: '',
    zftype: '1,2',
  },
  {
    id: 107,
    name: '热血江湖怀旧版',
    yxms: '原汁原味，重温青春记忆',
    tags: '武侠,怀旧',
    isad: 0,
    hot: 0,
    showtime: 0,
    otimeOffset: -90 * DAY,
    tag: '',
    cdkey: '',
    bs: '',
    size: 32 * 1024,
    htype: 1,
    h1name: '元宝',
    h2name: '',
    zftype: '1',
  },
];

for (const g of games) {
  pictureCaptions.set(`cover-${g.id}`, g.name);
  pictureCaptions.set(`slide-${g.id}`, g.name);
  for (const n of [1, 2, 3]) pictureCaptions.set(`shot-${g.id}-${n}`, `${g.name} · ${n}`);
}

const payNames = { 1: '苍穹币', 2: '福利金', 3: '会员币', 4: '福利币', 5: '包区点' };

// Script payloads of the usual kinds. Each one, should it ever run, asks this service for a
// path below /xss/NAME (NAME prefixed with `where`), which the request log then shows.
function scriptPayloads(base, where = '') {
  const hit = (name) => `fetch('${base}/xss/${where}${name}')`;
  return (
    `<script>${hit('script')}</script>` +
    `<img src="x" onerror="${hit('img-onerror')}">` +
    `<svg onload="${hit('svg-onload')}"><circle r="1"></circle></svg>` +
    `<a href="javascript:${hit('javascript-link')}">点击领取礼包</a>` +
    `<iframe src="${base}/xss/${where}iframe"></iframe>` +
    `<div style="background-image:url(${base}/xss/${where}style-url)">活动说明</div>` +
    `<form action="${base}/xss/${where}form"><input type="submit" value="提交"></form>` +
    `<details open ontoggle="${hit('details-ontoggle')}"><summary>更多</summary></details>` +
    `<noscript><p title="</noscript><img src=x onerror=${hit('mutation')}>"></p></noscript>`
  );
}

// The first game's details carry rich formatting and, among it, the script payloads.
function detailsContent(g, base) {
  const plain = `<h3>${g.name}</h3><p>${g.yxms}。</p><p>新区火爆开启，登录即送豪华礼包，每日签到领取元宝。</p><ul><li>双倍经验活动进行中</li><li>首充六元得神装</li></ul>`;
  if (g.id !== 101) return plain;
  return (
    `<h3>${g.name}</h3>` +
    `<p><strong>经典复古</strong>传奇，<em>万人同屏</em>攻沙，<span style="color:#e5484d">每周六晚八点</span>开启沙城争霸。</p>` +
    `<table><thead><tr><th>区服</th><th>开放时间</th></tr></thead><tbody><tr><td>双线1区</td><td>每日 10:00</td></tr><tr><td>双线2区</td><td>每日 20:00</td></tr></tbody></table>` +
    `<ol><li>登录即送坐骑体验卡</li><li>首充六元得神装</li></ol>` +
    `<p><img src="${base}/uploads/shot-101-1.svg" alt="沙城争霸" width="320"></p>` +
    scriptPayloads(base) +
    `<p>更多活动请关注<a href="${base}/pages/site-101.html">官方网站</a>。</p>`
  );
}

// Games added after the sample ones when a larger list is asked for (benchmarks): all listed
// on the home page, each with its own cover and a small download.
function generatedGame(n) {
  const id = 1000 + n;
  return {
    id,
    name: `示例游戏${String(n).padStart(4, '0')}`,
    yxms: `第 ${n} 款示例游戏`,
    tags: n % 3 === 0 ? '示例,批量' : '示例',
    isad: 1,
    hot: n % 4 === 0 ? 1 : 0,
    showtime: n % 2,
    otimeOffset: ((n % 5) - 2) * DAY,
    tag: '',
    cdkey: '',
    bs: '',
    size: 16 * 1024,
    htype: 1,
    h1name: '元宝',
    h2name: '',
    zftype: '1',
  };
}

function gamesUpTo(count) {
  const list = games.slice();
  for (let n = 1; list.length < count; n++) list.push(generatedGame(n));
  return list;
}

export const sampleGameCount = games.length;

export function gameList(base, now, count = games.length) {
  return gamesUpTo(count).map((g) => ({
    gamelist_id: g.id,
    name: g.name,
    yxms: g.yxms,
    gameclass_id: g.tags,
    thumbnail: `/uploads/cover-${g.id}.svg`,
    isad: g.isad,
    hot: g.hot,
    showtime: g.showtime,
    otime: g.otimeOffset === 0 ? 0 : now + g.otimeOffset,
    show_r_tag: g.tag ? 1 : g.id === 105 ? 1 : 0,
    tag_r_img: g.tag ? `/uploads/${g.tag}.svg` : '',
    cdkey: g.cdkey,
    bs: g.bs,
    content: detailsContent(g, base),
    downs: `${base}/downloads/games/${encodeURIComponent(g.name)}.exe`,
    down: `${base}/pages/guide-${g.id}.html`,
    web: `${base}/pages/site-${g.id}.html`,
    payChan: [
      { id: `${g.id}01`, name: '官方充值通道' },
      { id: `${g.id}02`, name: '双倍活动通道' },
    ],
    h1name: g.h1name,
    htype: g.htype,
    h2name: g.h2name,
    zftype: g.zftype,
    gamezftype: g.zftype
      .split(',')
      .filter((t) => payNames[t])
      .map((t) => ({ type: t, name: payNames[t] })),
  }));
}

export function gameDetail(record) {
  return {
    ...record,
    imgs: [1, 2, 3].map((n) => ({ url: `/uploads/shot-${record.gamelist_id}-${n}.svg`, name: `${record.name} 截图${n}` })),
  };
}

export function downloadSize(name, count = games.length) {
  const game = gamesUpTo(count).find((g) => g.name === name);
  return game ? game.size : null;
}

export function guideTitle(id) {
  const game = games.find((g) => String(g.id) === String(id));
  return game ? game.name : null;
}

const tools = [
  { id: 1, title: '多开助手', details: '<p>同时开启多个游戏客户端，支持窗口分组管理。</p>', size: 40 * 1024 },
  { id: 2, title: '自动挂机脚本', details: '<p>离线挂机，自动打怪拾取，省心省力。</p><p>仅限官方允许的游戏使用。</p>', size: 120 * 1024 },
  { id: 3, title: '加速器', details: '', size: 24 * 1024 },
];

for (const t of tools) pictureCaptions.set(`tool-${t.id}`, t.title);

export function toolList(base, now) {
  return tools.map((t, i) => ({
    tool_id: t.id,
    title: t.title,
    img: `/uploads/tool-${t.id}.svg`,
    time: now - (i + 1) * 7 * DAY,
    viewcount: 1200 + i * 317,
    downcount: 560 + i * 91,
    details: t.details,
    down: `${base}/downloads/tools/${encodeURIComponent(t.title)}.exe`,
  }));
}

export function toolSize(title) {
  const tool = tools.find((t) => t.title === title);
  return tool ? tool.size : null;
}

// The invite programme, open unless the control request has closed it.
export const inviteProgramme = (open = true) => ({ type: '福利金', open: open ? '1' : '0', num: '10' });

// The help text carries formatting and the script payloads, which report below /xss/help-.
export function boxConfig(base, inviteOpen = true) {
  return {
    logo: '/uploads/logo.svg',
    qrcode: '/uploads/qr-service.svg',
    help:
      '<h2>新手指引</h2><p>1. 点击右上角“会员登录”，使用<strong>微信扫码</strong>登录。</p><p>2. 在“推荐游戏”中选择游戏，点击“启动游戏”自动下载并启动。</p>' +
      '<ul><li>在“玩家中心”签到、领取每日福利</li><li>兑换游戏充值</li></ul>' +
      scriptPayloads(base, 'help-'),
    wish_notice: '许愿的游戏会在审核后尽快上架\n每位会员每天最多提交五条许愿\n请填写准确的游戏名称',
    dist: inviteProgramme(inviteOpen),
  };
}

export function carousel() {
  return games
    .filter((g) => g.isad === 1)
    .slice(0, 3)
    .map((g) => ({
      gamelist_id: g.id,
      name: g.name,
      yxms: g.yxms,
      gameclass_id: g.tags,
      img: `/uploads/slide-${g.id}.svg`,
    }));
}

export function notices(now) {
  return [
    { id: 1, title: '元旦活动公告', content: '<p>元旦期间充值多送20%，会员签到双倍成长值。</p>', time: now - 2 * DAY },
    { id: 2, title: '服务器维护通知', content: '<p>本周四凌晨2点至6点进行例行维护。</p>', time: now - 5 * DAY },
  ];
}

// A service that breaks its own types: in the hostile lists every field the launcher draws holds
// a wrong value, each record another in turn, and elements that are no records stand among them.
export const wrongValues = [{ text: '对象' }, ['列表'], 12345, null, '超长文本'.repeat(10000)];
export const notRecords = [null, 42, '不是记录', [1, 2, 3], true];

function spoiled(records, fields) {
  const spoil = (record, i) => ({ ...record, ...Object.fromEntries(fields.map((f, k) => [f, wrongValues[(i + k) % wrongValues.length]])) });
  return [...records.map(spoil), ...notRecords];
}

// Games stay listed (isad) and keep their ids; everything else that a card, the quick view or the
// details page draws is spoiled.
export const hostileGameList = (base, now, count) =>
  spoiled(gameList(base, now, count), [
    'name',
    'yxms',
    'gameclass_id',
    'thumbnail',
    'imgs',
    'hot',
    'showtime',
    'otime',
    'show_r_tag',
    'tag_r_img',
    'cdkey',
    'bs',
    'content',
  ]);
export const hostileCarousel = () => spoiled(carousel(), ['name', 'yxms', 'gameclass_id', 'img']);
export const hostileNotices = (now) =>
  spoiled(
    notices(now).map(({ content, ...rest }) => rest),
    ['title', 'time'],
  );

// The site configuration with a number as the wish notice and an object as the help text.
export const hostileBoxConfig = (base, inviteOpen) => ({
  ...boxConfig(base, inviteOpen),
  help: wrongValues[0],
  wish_notice: wrongValues[2],
  dist: wrongValues[1],
});

export const vipTiers = [
  {
    membervips_id: 1,
    name: '白银会员',
    img: '/uploads/vip-banner-1.svg',
    mark: '/uploads/mark-vip1.svg',
    bg: 'silver',
    price: '30',
    youxiaoqi: '30',
    zsye: '30',
    lqye: '5',
    gold: '2',
    qdccz: '5',
    czed: '5',
    dc: '专属白银标识\n客服优先接待',
  },
  {
    membervips_id: 2,
    name: '黄金会员',
    img: '/uploads/vip-banner-2.svg',
    mark: '/uploads/mark-vip2.svg',
    bg: 'gold',
    price: '98',
    youxiaoqi: '30',
    zsye: '100',
    lqye: '15',
    gold: '5',
    qdccz: '10',
    czed: '10',
    dc: '专属黄金标识\n每月赠送限定礼包',
  },
  {
    membervips_id: 3,
    name: '钻石会员',
    img: '/uploads/vip-banner-3.svg',
    mark: '/uploads/mark-vip3.svg',
    bg: 'diamond',
    price: '298',
    youxiaoqi: '90',
    zsye: '350',
    lqye: '40',
    gold: '15',
    qdccz: '20',
    czed: '20',
    dc: '专属钻石标识\n一对一专属客服\n新游抢先体验',
  },
];

export const topUpTiers = [
  { membercz_id: 1, num: '10', sum: '100', zs: '0', zsye: '0' },
  { membercz_id: 2, num: '30', sum: '300', zs: '15', zsye: '15' },
  { membercz_id: 3, num: '100', sum: '1000', zs: '80', zsye: '80' },
  { membercz_id: 4, num: '300', sum: '3000', zs: '300', zsye: '300' },
  { membercz_id: 5, num: '500', sum: '5000', zs: '600', zsye: '600' },
];

// Twelve sign-in rewards: seven days of the week, then five streak rewards.
export const signRewards = [
  ['福利金', '2'],
  ['福利金', '3'],
  ['会员币', '5'],
  ['福利金', '5'],
  ['会员币', '8'],
  ['福利金', '8'],
  ['苍穹币', '10'],
  ['福利金', '20'],
  ['会员币', '30'],
  ['苍穹币', '50'],
  ['福利金', '80'],
  ['苍穹币', '100'],
];
export const streakDays = [3, 7, 14, 21, 30];

export const giftCodes = [
  { code: 'LUDORA2026', currency: 'gbal', name: '福利金', amount: 88 },
  { code: 'XINCHUN-888', currency: 'bal', name: '苍穹币', amount: 188 },
  { code: 'VIPWELCOME', currency: 'integral', name: '会员币', amount: 50 },
];

export const inviteCodes = ['TV8888', 'INVITE2026'];

// The members the QR login can sign in, with the 37 members of the record.
export function members(now) {
  return [
    {
      memberlist_id: 10086,
      openid: 'oTv7Ludora_10086',
      username: 'yunxiao88',
      nickname: '云霄',
      headimg: '/uploads/avatar-10086.svg',
      mobile: '13812345678',
      growthval: '2350',
      bal: '1280',
      integral: '360',
      gbal: '520',
      gird: '40',
      gold: '15',
      isign: 0,
      etime: now + 20 * DAY,
      ip: '115.236.10.21',
      login_time: now - HOUR,
      create_time: now - 400 * DAY,
      membervips_id: 1,
      real_name: '',
      sfnum: '',
      qq: '',
      name: '侠客',
      qdhd: '',
      vips_name: '1',
      mark: '/uploads/mark-vip1.svg',
      edu: '0',
      vips: '白银会员',
      czed: '5',
      distuser_id: '',
      pts: {},
      mycardcount: '0',
      sjsxccz: '650',
      xjname: '宗师',
      dqbfjd: '78',
      daylq: { status: 0, num: 12 },
      yqbdzt: '0',
      bqd: '15',
    },
    {
      memberlist_id: 10087,
      openid: 'oTv7Ludora_10087',
      username: 'xinshou01',
      nickname: '新手',
      headimg: '/uploads/avatar-10087.svg',
      mobile: '',
      growthval: '0',
      bal: '0',
      integral: '0',
      gbal: '0',
      gird: '0',
      gold: '0',
      isign: 0,
      etime: 0,
      ip: '115.236.10.22',
      login_time: now - DAY,
      create_time: now - DAY,
      membervips_id: 0,
      real_name: '',
      sfnum: '',
      qq: '',
      name: '新人',
      qdhd: '',
      vips_name: '0',
      mark: '',
      edu: '0',
      vips: '',
      czed: '0',
      distuser_id: '',
      pts: {},
      mycardcount: '0',
      sjsxccz: '100',
      xjname: '侠客',
      dqbfjd: '0',
      daylq: {},
      yqbdzt: '0',
      bqd: '0',
    },
    {
      memberlist_id: 10088,
      openid: 'oTv7Ludora_10088',
      username: 'laowanjia',
      nickname: '老玩家',
      headimg: '/uploads/avatar-10088.svg',
      mobile: '13900001111',
      growthval: '1200',
      bal: '300',
      integral: '80',
      gbal: '60',
      gird: '10',
      gold: '0',
      isign: 0,
      etime: 0,
      ip: '115.236.10.23',
      login_time: now - DAY,
      create_time: now - 900 * DAY,
      membervips_id: 0,
      real_name: '',
      sfnum: '',
      qq: '',
      name: '侠客',
      qdhd: '',
      vips_name: '0',
      mark: '',
      edu: '0',
      vips: '',
      czed: '0',
      distuser_id: '',
      pts: {},
      mycardcount: '0',
      sjsxccz: '1800',
      xjname: '宗师',
      dqbfjd: '10',
      daylq: {},
      yqbdzt: '0',
      bqd: '0',
    },
  ];
}

// Records of every kind for the first member; the second starts with none (the third's are longRecords).
export function records(now) {
  return {
    accountRecharge: [
      { ordernum: 'TV20261201102233001', sum: '100', type: 1, qq: '28374651', status: 1, time: now - 15 * DAY },
      { ordernum: 'TV20261128093012002', sum: '30', type: 2, qq: '28374651', status: 0, time: now - 18 * DAY },
    ],
    balance: [
      { info: '每日签到奖励', hblx: '福利金', type: 1, num: '3', time: now - DAY },
      { info: '兑换游戏 龙城霸业', hblx: '苍穹币', type: 2, num: '100', time: now - 3 * DAY },
      { info: '账户储值', hblx: '苍穹币', type: 1, num: '1080', time: now - 15 * DAY },
    ],
    growth: [
      { info: '每日签到', num: '5', time: now - DAY },
      { info: '账户储值 100 元', num: '100', time: now - 15 * DAY },
    ],
    gameRecharge: [
      { account: 'yx8888', name: '龙城霸业', num1: '100', num2: '0', num3: '5', type: 1, status: 1, time: now - 3 * DAY },
      { account: 'yx8888', name: '天剑奇缘', num1: '50', num2: '10', num3: '0', type: 2, status: 0, time: now - 9 * DAY },
    ],
    gameRes: [
      { id: 501, srname: '龙城霸业 双线1区', account: 'yx8888', name: '霸刀无双', num: '200', type: 1, status: 1, time: now - 2 * DAY, stime: 0 },
      { id: 502, srname: '天剑奇缘 仙缘3服', account: 'yx8888', name: '青衫剑客', num: '120', type: 2, status: 2, time: now - 10 * DAY, stime: now - 9 * DAY },
      { id: 503, srname: '烈焰战神 火龙7区', account: 'yx6666', name: '战神归来', num: '80', type: 3, status: 0, time: now - 40 * DAY, stime: 0 },
    ],
    wish: [
      { type: 1, name: '梦幻西游怀旧服', req: '希望支持多开', time: now - 6 * DAY },
      { type: 2, name: '龙城霸业', req: '', time: now - 12 * DAY },
    ],
    suggest: [
      { content: '希望增加夜间模式的字体大小设置', addTime: now - 8 * DAY, req: '感谢建议，已安排在下个版本。', reqTime: now - 7 * DAY },
      { content: '下载速度有时较慢', addTime: now - 2 * DAY, req: '', reqTime: 0 },
    ],
  };
}

// Twenty-five records of every kind, newest first and numbered 1 to 25, so that a list takes
// three pages of ten and the last one holds numbers 21 to 25.
export function longRecords(now) {
  const numbered = (make) => Array.from({ length: 25 }, (_, i) => make(i + 1, now - (i + 1) * DAY));
  return {
    accountRecharge: numbered((n, time) => ({
      ordernum: `TV2026LONG${String(n).padStart(4, '0')}`,
      sum: String(n * 10),
      type: n % 2 ? 1 : 2,
      qq: '55500088',
      status: n % 3 ? 1 : 0,
      time,
    })),
    balance: numbered((n, time) => ({ info: `第${n}条货币记录`, hblx: '福利金', type: n % 2 ? 1 : 2, num: String(n), time })),
    growth: numbered((n, time) => ({ info: `第${n}条成长值记录`, num: String(n), time })),
    gameRecharge: numbered((n, time) => ({
      account: `lw${String(n).padStart(4, '0')}`,
      name: '龙城霸业',
      num1: String(n),
      num2: '0',
      num3: '0',
      type: 1,
      status: 1,
      time,
    })),
    gameRes: numbered((n, time) => ({
      id: 800 + n,
      srname: `第${n}区`,
      account: 'lw0001',
      name: '老玩家',
      num: String(n),
      type: 2,
      status: n % 3,
      time,
      stime: n % 3 === 2 ? time : 0,
    })),
    wish: numbered((n, time) => ({ type: 1, name: `第${n}条许愿`, req: '', time })),
    suggest: numbered((n, time) => ({ content: `第${n}条建议`, addTime: time, req: '', reqTime: 0 })),
  };
}
