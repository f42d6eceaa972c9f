// The interface's keys for the bridge's commands. "download" and "set_complete" are written
// where they are used; with them the interface names every command of the bridge.
export const CommandNames = {
  system: {
    minimizedWindow: "window_minimize",
    maximizedWindow: "window_maximize",
    closeApp: "window_close",
  },
  app: {
    getBoxConfig: "get_box_config",
    getCarouselList: "get_carousel_list",
    getNoticeList: "get_notice_list",
    getNoticeDetail: "get_notice_detail",
    getUniaccQrcode: "get_login_qrcode",
    getLoginStatus: "get_login_status",
    getGameList: "get_game_list",
    getGameInfo: "get_game_detail",
    getGameGift: "get_game_gift",
    exGameGift: "ex_game_gift",
    exGameRecharge: "ex_game_recharge",
    getGameToolList: "get_game_tools",
    getGameToolDetail: "get_game_tool_detail",
    exGameToolDown: "download_game_tool",
    startProcedure: "start_procedure",
    getLatelyGames: "get_recent_game",
  },
  user: {
    getUserIp: "get_user_ip",
    getUserInfo: "get_user_info",
    getVerifyCode: "get_verify_code",
    bindMobile: "bind_mobile",
    RealNameAuth: "real_name_auth",
    bindInvite: "bind_invite_code",
    getSignInfo: "get_sign_info",
    getDayGift: "ex_daily_gift",
    exSign: "ex_sign",
    getUserData: "get_user_data",
    getRechargeList: "get_recharge_list",
    createOrder: "create_order",
    getOrderStatus: "check_order_status",
    getTransferReward: "get_transfer_reward",
    getUserFavorites: "get_user_favorites",
    exSubmitWish: "submit_wish",
    exSubmitSuggest: "submit_suggest",
    submitGiftCode: "submit_gift_code",
  },
} as const;

type Groups = typeof CommandNames;
/** A command name of the table. */
export type CommandName = { [G in keyof Groups]: Groups[G][keyof Groups[G]] }[keyof Groups];
