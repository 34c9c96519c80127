#include "db/program_schema.h"

#include <array>

namespace {

using enum TableCreation;

constexpr std::array<TableDefinition, kProgramTableCount> kTables{{
    {"user_ctp_account_ctp_position_import", AfterPresenceCheck,
     "account_id varchar(32) PRIMARY KEY NOT NULL, flag int, created_date datetime", 3},

    {"user_trade_account", AfterPresenceCheck,
     "id varchar(32) PRIMARY KEY NOT NULL, user_id varchar(32), exchange_type int DEFAULT 0, "
     "account_name varchar(64), broker_name varchar(64), broker_id varchar(32), app_id varchar(64), "
     "auth_code varchar(64), user_product_info varchar(64), trade_interface varchar(128), "
     "trade_address varchar(256), md_interface varchar(128), md_address varchar(256), "
     "investor_id varchar(128), password varchar(128), credential_extra varchar(256), "
     "is_login int DEFAULT 0, created_date datetime, host_node varchar(32) DEFAULT ''",
     19},

    {"account_group", AfterPresenceCheck,
     "id INTEGER PRIMARY KEY NOT NULL, group_name varchar(64), order_mode int DEFAULT 0", 3},

    {"account_group_member", AfterPresenceCheck,
     "group_id INTEGER NOT NULL, account_id varchar(32) NOT NULL, ratio double DEFAULT 1, seq int DEFAULT 0", 4},

    {"user_ctp_account_option", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL, account_id varchar(32) NOT NULL, option_key varchar(32) NOT NULL, "
     "option_value varchar(32), last_updated_date long",
     5},

    {"global_option", AfterPresenceCheck,
     "option_key varchar(64) NOT NULL, option_value varchar(64), last_updated_date long", 3},

    {"future_strategy", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), sequence int, "
     "underlying varchar(32), underlying_name varchar(128), contract_type int not null default '0', "
     "exchange varchar(33) not null default '', strategy_name varchar(128), strategy_sub_name varchar(128), "
     "strategy_type int, is_multi_leg int, portfolio_id varchar(32), autotrade_id INTEGER, "
     "multileg_contract_id INTEGER, multileg_contract_class int not null default '-1', "
     "comb_strategy_type varchar(32), comb_volume int not null default '0', is_real_trade int, "
     "status int not null default '0', x BIGINT, y double, direction int, init_position int, "
     "init_stop_tick int, trail_stop_type int, trail_stop_tick int, setting_config TEXT, memo varchar(512), "
     "plan_open_price double, plan_close_price double, accumulate_quantity int, "
     "hold_average_cost_price double, hold_offset_gain_loss double, hold_accumulate_amount double, "
     "hold_accumulate_commission double, hold_begin_time BIGINT, average_cost_price double, "
     "offset_gain_loss double, trail_stop_gain_loss double, accumulate_amount double, "
     "accumulate_commission double, last_open_trade_price double, actual_init_stop_price double, "
     "actual_trail_stop_price double, increase_cost_price double, final_close_price double, "
     "final_gain_loss double, final_close_time BIGINT, final_close_reason varchar(256), hhv_price double, "
     "llv_price double, stop_trigger_time BIGINT, created_date BIGINT, last_updated_date BIGINT, "
     "is_deleted int default 0, trail_stop_divisor int default 2, is_trade_locked int default 0, "
     "follow_group_id INTEGER default 0, follow_source_strategy_id INTEGER default 0, "
     "follow_ratio double default 0",
     61},

    {"future_strategy_batch_order", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "leg_id INTEGER, trigerline_id INTEGER, autotrade_id INTEGER, batch_id INTEGER, underlying varchar(32), "
     "underlying_name varchar(32), contract varchar(32), contract_name varchar(32), is_real_trade int, "
     "type int, status int not null default '0', direction int, comb_offset_flag varchar(32), "
     "time_condition int, origin_volume int, trade_volume int, origin_price double, trade_price double, "
     "amount double, memo varchar(512), accumulate_quantity int, accumulate_amount double, "
     "accumulate_commission double, last_open_trade_price double, order_ref varchar(32), "
     "order_sys_id varchar(32), order_sys_id2 varchar(32), order_status varchar(32), error_id int, "
     "error_msg varchar(256), created_date datetime",
     35},

    {"future_strategy_ctp_order", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "strategy_leg_id INTEGER, trigerline_id INTEGER, broker_id varchar(32), investor_id varchar(32), "
     "contract varchar(32), exchange varchar(32), order_ref varchar(32), order_price_type varchar(32), "
     "direction varchar(32), comb_offset_flag varchar(32), comb_edge_flag varchar(32), price double, "
     "volume_total_origin int, time_condition varchar(32), volume_condition varchar(32), "
     "client_id varchar(32), trader_id varchar(16), Install_id varchar(16), order_submit_status varchar(16), "
     "notify_sequence int, trading_day varchar(32), settlement_id int, order_sys_id varchar(32), "
     "order_source varchar(32), order_status varchar(16), volume_traded int, volume_total int, "
     "insert_date varchar(32), insert_time varchar(16), active_time varchar(32), suspend_time varchar(32), "
     "update_time varchar(16), cancel_time varchar(16), active_trader_id varchar(32), "
     "clearing_part_id varchar(32), sequence_no int, front_id int, session_id int, "
     "user_product_info varchar(32), status_msg varchar(128), user_force_close int, "
     "active_user_id varchar(256), broker_order_seq int, relative_order_sys_id varchar(32), "
     "zce_total_traded_volume int, branch_id varchar(128), invest_unit_id varchar(32), "
     "ctp_account_id varchar(16), currency_id varchar(16), ip_address varchar(32), mac_address varchar(32), "
     "created_date BIGINT, last_updated_date BIGINT",
     57},

    {"future_strategy_ctp_trade", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "strategy_leg_id INTEGER, trigerline_id INTEGER, broker_id varchar(32), investor_id varchar(32), "
     "contract varchar(32), exchange varchar(32), order_ref varchar(32), order_sys_id varchar(32), "
     "trade_id varchar(32), client_id varchar(32), direction varchar(32), offset_flag varchar(32), "
     "hedge_flag varchar(32), price double, volume int, trade_date varchar(16), trade_time varchar(16), "
     "order_local_id varchar(16), clearing_part_id varchar(16), business_unit varchar(32), sequence_no int, "
     "trading_day varchar(32), settlement_id int, broker_order_seq int, trade_source varchar(32), "
     "invest_unit_id varchar(32), memo varchar(128), created_date BIGINT, last_updated_date BIGINT",
     33},

    {"future_strategy_leg", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "sequence int, underlying varchar(32), underlying_name varchar(32), contract varchar(32), "
     "contract_name varchar(32), multiplier int, mintick double, autotrade_id INTEGER, is_real_trade int, "
     "status int not null default '0', direction int, num int, setting_config TEXT, memo varchar(128), "
     "accumulate_quantity int, hold_average_cost_price double, hold_offset_gain_loss double, "
     "hold_accumulate_amount double, hold_accumulate_commission double, hold_begin_time BIGINT, "
     "average_cost_price double, offset_gain_loss double, accumulate_amount double, "
     "accumulate_commission double, last_open_trade_price double, trail_stop_gain_loss double, "
     "final_close_price double, final_gain_loss double, final_close_time BIGINT, created_date BIGINT, "
     "last_updated_date BIGINT, price_mode int default 0, is_trade_locked int default 0",
     37},

    {"future_strategy_leg_order", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "leg_id INTEGER, batch_id INTEGER, autotrade_id INTEGER, trigerline_id INTEGER, underlying varchar(32), "
     "underlying_name varchar(32), contract varchar(32), contract_name varchar(32), is_real_trade int, "
     "type int, status int, direction int, action int, price double, time_condition int, origin_volume int, "
     "trade_volume int, trade_price double, memo varchar(128), accumulate_quantity int, "
     "accumulate_amount double, accumulate_commission double, last_open_trade_price double, retry_count int, "
     "created_date BIGINT, last_updated_date BIGINT, order_ref varchar(64) default '', "
     "order_sys_id varchar(21) default ''",
     32},

    {"future_strategy_trigerline", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), strategy_id INTEGER, "
     "leg_id INTEGER, contract varchar(32), multileg_contract_id INTEGER, horizon_type int, status int, "
     "x1 BIGINT, y1 double, x2 BIGINT, y2 double, trigged_action int, trigged_position int default 1, "
     "trigged_offset int default 0, trigged_desc varchar(32), action_strategy_id INTEGER, "
     "action_strategy_name varchar(32), action_strategy_leg_id INTEGER, action_strategy_leg_name varchar(32), "
     "is_on_time int, on_time_long BIGINT, trigged_time BIGINT, order_ref varchar(64), "
     "order_sys_id varchar(21), order_sys_id2 varchar(21), order_status varchar(16), order_insert_time bigint, "
     "cancel_order_error_id int, cancel_order_error_msg varchar(256), created_date BIGINT, "
     "last_updated_date BIGINT, order_time_condition int default 0, on_time_target BIGINT default 0",
     35},

    {"future_contract_margin_rate", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL, account_id varchar(32) NOT NULL, contract varchar(32) NOT NULL, "
     "long_margin_ratio_by_money double, long_margin_ratio_by_volume double, "
     "short_margin_ratio_by_money double, short_margin_ratio_by_volume double, option_fixed_margin double, "
     "is_relative int, last_updated_date long, PRIMARY KEY (user_id, account_id, contract)",
     10},

    {"future_contract_commission", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL, account_id varchar(32) NOT NULL, contract varchar(32) NOT NULL, "
     "open_ratio_by_money double, open_ratio_by_volume double, close_ratio_by_money double, "
     "close_ratio_by_volume double, close_today_ratio_by_money double, close_today_ratio_by_volume double, "
     "is_special_rate int, last_updated_date long, PRIMARY KEY (user_id, account_id, contract)",
     11},

    {"future_multileg_contract", IfNotExists,
     "id INTEGER PRIMARY KEY NOT NULL, user_id varchar(32), account_id varchar(64), watchlist_id varchar(32), "
     "name varchar(128), class int, exchange varchar(32), exchange_name varchar(32), underlying varchar(32), "
     "underlying_name varchar(32), leg_list TEXT, is_system_generate int, created_date BIGINT, "
     "last_updated_date BIGINT",
     14},

    {"user_ctp_cancel_count", AfterPresenceCheck,
     "account_id varchar(32) NOT NULL DEFAULT '', contract varchar(32) NOT NULL, trade_date varchar(32) NOT NULL, "
     "cancel_count int, PRIMARY KEY (account_id, contract, trade_date)",
     4},

    {"ctp_message_volume", IfNotExists,
     "trade_date varchar(32) NOT NULL, account_id varchar(64) NOT NULL, contract varchar(32) NOT NULL, "
     "order_count int not null default '0', cancel_open_count int not null default '0', "
     "cancel_close_count int not null default '0', cancel_fak_count int not null default '0', "
     "filled_order_count int not null default '0', query_count int not null default '0', "
     "last_updated_date BIGINT, PRIMARY KEY (trade_date, account_id, contract)",
     10},

    {"ctp_contract_limit_setting", IfNotExists,
     "account_id varchar(64) NOT NULL, contract varchar(32) NOT NULL, order_limit int not null default '0', "
     "cancel_limit int not null default '0', filled_limit int not null default '0', "
     "cancel_fak_limit int not null default '0', info_limit int not null default '0', "
     "last_updated_date BIGINT, PRIMARY KEY (account_id, contract)",
     8},

    {"user_favorite_contract", AfterPresenceCheck,
     "id varchar(32) NOT NULL PRIMARY KEY, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "group_id varchar(32), contract varchar(32) NOT NULL, contract_name varchar(32), contract_type int, "
     "is_multi_leg int, guid varchar(32), mintick double, exchange_type int DEFAULT 0",
     11},

    {"fnd_user", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL PRIMARY KEY, email varchar(32), password varchar(32), web_token varchar(32)", 4},

    {"fnd_indicator", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL, name varchar(32) NOT NULL, content VARCHAR(4000) NOT NULL, "
     "indicator_type int, is_primary int, is_system int, param_content VARCHAR(1000), "
     "PRIMARY KEY (user_id, name)",
     7},

    {"future_autotrade", IfNotExists,
     "id INTEGER NOT NULL PRIMARY KEY, autotrade_type int, user_id varchar(32), account_id varchar(32), "
     "sequence int, contract varchar(32), contract_name varchar(32), process_type int, period_type int, "
     "is_real_trade int DEFAULT (1), is_debug int DEFAULT (0), autotrade_group varchar(32), "
     "status int DEFAULT (0), x double, y double, effective_time long, working_hm_range_config varchar(128), "
     "memo varchar(512), default_strategy_setting varchar(1024), dataserial_begin_date long, "
     "dataserial_end_date long, long_init_position int DEFAULT (1), short_init_position int DEFAULT (1), "
     "tick_list_length int, renko_step_tick int, open_order_add_tick int, open_order_time_out_tick int, "
     "open_order_bid_ask_volume_threshold int, open_order_price_jump_tick_pthreshold int, "
     "is_open_order_zhuidan int, close_position_time_out_second int, close_order_add_tick int, "
     "close_order_time_out_tick int, init_stop_tick int, trail_stop_type int, trail_stop_tick int, "
     "profit_stop_tick int, profit_stop_config varchar(128), is_increase_position int, increase_volume int, "
     "increase_gain_loss_tick int, increase_silense_second int, singal_action VARCHAR(1), "
     "is_process_intra_day_trade int, last_signal_time long, strategy_count int, total_final_gain_loss double, "
     "created_date long, last_updated_date long, is_enabled int DEFAULT (0), is_can_open int DEFAULT (0), "
     "is_archived int DEFAULT (0), close_forbid_ahead_minute int DEFAULT (0)",
     53},

    {"future_autotrade_indicator", IfNotExists,
     "autotrade_id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "contract varchar(32), contract_name varchar(32), indicator_name varchar(32), "
     "indicator_content varchar(4000), is_primary int, created_date long, last_updated_date long, "
     "indicator_param_content varchar(1000)",
     11},

    {"stock_option_investor_comb_position", AfterPresenceCheck,
     "user_id varchar(32) NOT NULL, account_id varchar(32), contract varchar(32), investor_id varchar(32), "
     "exchange varchar(32), trading_day varchar(64), direction int, open_date varchar(32), settlement_id int, "
     "comb_trade_id varchar(32), trade_id varchar(32), hedge_flag int, position int, margin double, "
     "exch_margin double, margin_rate_by_money double, margin_rate_by_volume double, leg_id int, "
     "leg_multiple int, comb_instrument_id varchar(32), trade_group_id varchar(32), comb_close_frozen int, "
     "last_updated_date long",
     23},

    {"stock_option_month", AfterPresenceCheck,
     "product varchar(32) NOT NULL primary key, exchange varchar(32) NOT NULL, month varchar(32), "
     "expire_day long, created_date long, last_modified_date long",
     6},

    {"stock_option_strategy_comb", IfNotExists,
     "id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "strategy_id INTEGER, status int, comb_trade_id varchar(32), comb_instrument_id varchar(32), "
     "comb_volume int, comb_direction int, comb_action_ref varchar(32), created_date long, "
     "last_updated_date long, comb_strategy_type varchar(32) DEFAULT '', leg_seq_a int DEFAULT -1, "
     "leg_seq_b int DEFAULT -1",
     15},

    {"stock_option_strategy_ctp_comb_action", IfNotExists,
     "id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "strategy_id INTEGER, investor_id varchar(32), contract varchar(32), exchange varchar(32), "
     "combo_trade_id varchar(32), direction varchar(32), volume int, comb_direction varchar(32), "
     "status varchar(32), status_desc varchar(32), trading_day varchar(32), action_time varchar(32), "
     "error_msg varchar(512), created_date long, last_updated_date long",
     18},

    {"account_settlement_raw", IfNotExists,
     "account_id varchar(64) NOT NULL, trading_day varchar(8) NOT NULL, settlement_id INTEGER, content TEXT, "
     "fetched_at varchar(32), PRIMARY KEY (account_id, trading_day)",
     5},

    {"account_daily_equity", IfNotExists,
     "account_id varchar(64) NOT NULL, trading_day varchar(8) NOT NULL, begin_equity double, "
     "end_equity double, deposit_withdraw double, close_profit double, position_profit double, "
     "exercise_profit double, delivery_profit double, commission double, exercise_fee double, "
     "delivery_fee double, premium_received double, premium_paid double, margin_used double, "
     "client_equity double, market_value_equity double, risk_degree double, day_pnl double, "
     "PRIMARY KEY (account_id, trading_day)",
     19},

    {"stock_option_underlying", AfterPresenceCheck,
     "underlying varchar(32) NOT NULL primary key, underlying_name varchar(32) NOT NULL, exchange varchar(32), "
     "exchange_name varchar(32), multiplier double, mintick double, last_updated_date long",
     7},

    {"future_autotrade_kama", IfNotExists,
     "autotrade_id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "contract varchar(32), contract_name varchar(32), kama_signal_type int, kama_n1 int, kama_n2 int, "
     "kama_power1 double, kama_power2 double, last_updated_date long",
     11},

    {"future_autotrade_spread", IfNotExists,
     "autotrade_id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "contract varchar(32), contract_b varchar(32), contract_name_b varchar(32), source_strategy_id INTEGER, "
     "leg_price_mode_a int, leg_price_mode_b int, leg_num_a int, leg_num_b int, ov_tick_a int, ov_tick_b int, "
     "cancel_wait_tick int, send_insert_volume int, max_insert_volume int, updown_limit_tick int, "
     "cancel_limit_a int, cancel_limit_b int, info_limit_a int, info_limit_b int, tiers_content varchar(1024), "
     "last_updated_date long, stats_content varchar(512)",
     24},

    {"future_autotrade_phismooth", IfNotExists,
     "autotrade_id INTEGER NOT NULL primary key, user_id varchar(32) NOT NULL, account_id varchar(32), "
     "contract varchar(32), contract_name varchar(32), open_order_threshold_tick int default '0', "
     "profit_stop_part_config varchar(512) default NULL, last_updated_date long",
     8},

    {"ctp_ids", AfterPresenceCheck,
     "id_key varchar(32) NOT NULL PRIMARY KEY, sequence int DEFAULT 0, last_updated_date timestamp, "
     "last_updated_by int",
     4},

    {"future_ids", AfterPresenceCheck,
     "id_key varchar(32) NOT NULL PRIMARY KEY, sequence int DEFAULT 0, last_updated_date timestamp, "
     "last_updated_by int",
     4},
}};

constexpr IndexDefinition kIndexes[] = {
    {"idx_account_group_member_1", "account_group_member", false, "group_id"},
    {"idx_user_ctp_account_option_1", "user_ctp_account_option", true, "user_id, account_id, option_key"},
    {"idx_global_option_1", "global_option", true, "option_key"},
    {"idx_future_strategy_1", "future_strategy", false, "user_id, account_id, id"},
    {"idx_future_strategy_2", "future_strategy", false, "status"},
    {"idx_future_strategy_3", "future_strategy", false, "account_id, status, underlying"},
    {"idx_future_strategy_4", "future_strategy", false, "final_close_time"},
    {"idx_future_strategy_batch_order_1", "future_strategy_batch_order", false, "user_id, account_id, strategy_id"},
    {"idx_future_strategy_batch_order_2", "future_strategy_batch_order", false, "autotrade_id"},
    {"idx_future_strategy_batch_order_3", "future_strategy_batch_order", false, "created_date"},
    {"idx_future_strategy_batch_order_4", "future_strategy_batch_order", false,
     "user_id, account_id, strategy_id, amount, id"},
    {"idx_future_strategy_ctp_order_1", "future_strategy_ctp_order", false, "user_id, account_id, strategy_id"},
    {"idx_future_strategy_ctp_trade_1", "future_strategy_ctp_trade", false, "user_id, account_id, strategy_id"},
    {"idx_future_strategy_leg_1", "future_strategy_leg", false, "user_id, account_id, strategy_id"},
    {"idx_future_strategy_trigerline_1", "future_strategy_trigerline", false, "user_id, account_id, strategy_id"},
    {"idx_future_strategy_trigerline_2", "future_strategy_trigerline", false,
     "user_id, account_id, strategy_id, status, created_date"},
    {"idx_future_autotrade_2", "future_autotrade", true, "user_id, account_id, id"},
    {"idx_stock_option_strategy_comb_1", "stock_option_strategy_comb", false, "user_id, account_id, id"},
    {"idx_stock_option_strategy_ctp_comb_action_1", "stock_option_strategy_ctp_comb_action", false,
     "user_id, account_id, id"},
    {"idx_account_daily_equity_1", "account_daily_equity", false, "account_id, trading_day"},
};

}  // namespace

std::span<const TableDefinition> programTables() { return kTables; }

std::span<const IndexDefinition> programIndexes() { return kIndexes; }

const TableDefinition* findProgramTable(std::string_view name) {
    for (const TableDefinition& table : kTables)
        if (name == table.name) return &table;
    return nullptr;
}

const IndexDefinition* findProgramIndex(std::string_view name) {
    for (const IndexDefinition& index : kIndexes)
        if (name == index.name) return &index;
    return nullptr;
}

std::string createTableSql(const TableDefinition& table) {
    std::string sql = table.creation == TableCreation::IfNotExists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ";
    sql += table.name;
    sql += " (";
    sql += table.columns;
    sql += ");";
    return sql;
}

std::string createIndexSql(const IndexDefinition& index) {
    std::string sql = index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ";
    sql += index.name;
    sql += " ON ";
    sql += index.table;
    sql += " (";
    sql += index.columns;
    sql += ");";
    return sql;
}
