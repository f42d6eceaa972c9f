const sections: [string, string[]][] = [
  [
    "储值规则：",
    [
      "温馨提示：",
      "1、大额充值请使用支付宝，微信有限额",
      "2、单笔充值多充多送，赠送金额立即到账。",
      "3、储值金额24小时随时自助可用，一次性到账，快捷方便，终生有效。",
      "4、每储值1元钱系统赠送1点成长值，可用于VIP等级提示",
      "请务必填写联系QQ号码，充值如出现问题请及时联系客服，我们将第一时间解决。",
    ],
  ],
  ["会员规则：", ["开通会员后储值，每日可以额外获得对应的会员积分（会员积分可充值于平台所有游戏）"]],
  [
    "特别说明：",
    [
      "1、苍穹币和福利金充值于平台所有游戏。详情咨询客服",
      "2、会员卡到期之后，不影响已经到账的苍穹币和福利金。开通会员后储值更实惠。",
      "3、累计成长值可以提升vip等级获得额外的游戏充值。",
      "会员货币禁止私下买卖交易，一经发现或举报，我们有权封禁账号，会员权益最终解释权归本公司所有。",
    ],
  ],
];

/** The fixed rules of top-ups and memberships. */
export function StoredValueRules() {
  return (
    <div className="flex flex-col gap-3 text-small">
      {sections.map(([heading, lines]) => (
        <section key={heading}>
          <h4 className="font-bold text-[#e96300]">{heading}</h4>
          {lines.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </section>
      ))}
    </div>
  );
}
