/*
 * Defines the vocabulary that the CTP records are built from: fixed-size text, integer,
 * floating-point and one-character code types, followed by the values those codes take. The
 * typedefs fix the size and alignment of each record member, so changing one changes the layout of
 * the structs that use it. The codes are printable characters, not small integers, so a
 * zero-filled code field equals none of them. As the code types are all plain char, the compiler
 * does not notice a constant from the wrong group.
 */
#pragma once
// Type names and character codes of the CTP trader and market-data interface (futures build), as the
// adapters and the paper CTP use them. Names follow the broker vendor's published interface so that
// the adapters also compile against a vendor SDK's own headers.
//
// Text types are fixed char arrays whose size includes the terminating NUL.

typedef char TThostFtdcDateType[9];
// Eight characters as hh:mm:ss plus the NUL. The fixed width lets times of one calendar day be
// compared as text, but a night session running past midnight breaks that order.
typedef char TThostFtdcTimeType[9];
typedef char TThostFtdcBrokerIDType[11];
typedef char TThostFtdcInvestorIDType[13];
typedef char TThostFtdcUserIDType[16];
typedef char TThostFtdcPasswordType[41];
typedef char TThostFtdcProductInfoType[11];
typedef char TThostFtdcAuthCodeType[17];
typedef char TThostFtdcAppIDType[33];
typedef char TThostFtdcAppTypeType;
// Holds 80 bytes, not 80 characters: in GBK a Chinese character takes two bytes, so at most 40
// fit.
typedef char TThostFtdcErrorMsgType[81];
typedef int TThostFtdcErrorIDType;
typedef char TThostFtdcSystemNameType[41];
// A number kept as text. Compare it by value, since as text "10" sorts before "9".
typedef char TThostFtdcOrderRefType[13];
typedef char TThostFtdcOrderSysIDType[21];
typedef char TThostFtdcOrderLocalIDType[13];
// Room for 80 characters, against 30 in the old type below. Copy into either with a bound and
// leave the last byte zero.
typedef char TThostFtdcInstrumentIDType[81];
typedef char TThostFtdcOldInstrumentIDType[31];
typedef char TThostFtdcExchangeInstIDType[81];
typedef char TThostFtdcOldExchangeInstIDType[31];
typedef char TThostFtdcExchangeIDType[9];
typedef char TThostFtdcExchangeNameType[61];
typedef char TThostFtdcExchangePropertyType;
typedef char TThostFtdcInstrumentNameType[81];
typedef char TThostFtdcProductNameType[21];
typedef char TThostFtdcParticipantIDType[11];
typedef char TThostFtdcClientIDType[11];
typedef char TThostFtdcTraderIDType[21];
typedef char TThostFtdcTradeIDType[21];
typedef char TThostFtdcBusinessUnitType[21];
typedef char TThostFtdcAccountIDType[13];
typedef char TThostFtdcCurrencyIDType[4];
typedef char TThostFtdcInvestUnitIDType[17];
typedef char TThostFtdcBranchIDType[9];
typedef char TThostFtdcIPAddressType[33];
typedef char TThostFtdcMacAddressType[21];
typedef char TThostFtdcOldIPAddressType[16];
// One flag character per leg of a combination, up to four. An order for a single contract uses
// element 0.
typedef char TThostFtdcCombOffsetFlagType[5];
typedef char TThostFtdcCombHedgeFlagType[5];
// Longer text is sent in pieces of at most 500 bytes. A two-byte GBK character can be cut at the
// boundary, so join the pieces before decoding them.
typedef char TThostFtdcContentType[501];
typedef char TThostFtdcSequenceLabelType[2];
typedef char TThostFtdcInvestorGroupIDType[13];
typedef char TThostFtdcPartyNameType[81];
typedef char TThostFtdcIdentifiedCardNoType[51];
typedef char TThostFtdcTelephoneType[41];
typedef char TThostFtdcAddressType[101];
typedef char TThostFtdcMobileType[41];
typedef char TThostFtdcInvestorIDRuleType[13];
typedef char TThostFtdcLoginRemarkType[36];
typedef char TThostFtdcSysVersionType[41];
typedef char TThostFtdcFieldContentType[501];
typedef char TThostFtdcParkedOrderIDType[13];
typedef char TThostFtdcCombInstrumentIDType[81];

typedef int TThostFtdcFrontIDType;
typedef int TThostFtdcSessionIDType;
typedef int TThostFtdcRequestIDType;
typedef int TThostFtdcVolumeType;
typedef int TThostFtdcSettlementIDType;
typedef int TThostFtdcSequenceNoType;
typedef int TThostFtdcInstallIDType;
// An int of four bytes rather than a C++ bool; replacing it would move the members behind it.
typedef int TThostFtdcBoolType;
typedef int TThostFtdcYearType;
typedef int TThostFtdcMonthType;
typedef int TThostFtdcVolumeMultipleType;
typedef int TThostFtdcOrderActionRefType;
typedef int TThostFtdcMillisecType;
typedef int TThostFtdcIPPortType;
typedef short TThostFtdcSequenceSeriesType;

typedef double TThostFtdcPriceType;
typedef double TThostFtdcMoneyType;
typedef double TThostFtdcRatioType;
typedef double TThostFtdcUnderlyingMultipleType;
// Open interest is carried as a double although it counts lots, unlike the int used for traded
// volumes.
typedef double TThostFtdcLargeVolumeType;

typedef char TThostFtdcDirectionType;
typedef char TThostFtdcOffsetFlagType;
typedef char TThostFtdcHedgeFlagType;
typedef char TThostFtdcOrderPriceTypeType;
typedef char TThostFtdcTimeConditionType;
typedef char TThostFtdcVolumeConditionType;
typedef char TThostFtdcContingentConditionType;
typedef char TThostFtdcForceCloseReasonType;
typedef char TThostFtdcOrderSubmitStatusType;
typedef char TThostFtdcOrderStatusType;
typedef char TThostFtdcOrderSourceType;
typedef char TThostFtdcOrderTypeType;
typedef char TThostFtdcActionFlagType;
typedef char TThostFtdcOrderActionStatusType;
typedef char TThostFtdcTradingRoleType;
typedef char TThostFtdcTradeTypeType;
typedef char TThostFtdcPriceSourceType;
typedef char TThostFtdcTradeSourceType;
typedef char TThostFtdcPosiDirectionType;
typedef char TThostFtdcPositionDateType;
typedef char TThostFtdcPositionTypeType;
typedef char TThostFtdcPositionDateTypeType;
typedef char TThostFtdcProductClassType;
typedef char TThostFtdcInstLifePhaseType;
typedef char TThostFtdcOptionsTypeType;
typedef char TThostFtdcCombinationTypeType;
typedef char TThostFtdcMaxMarginSideAlgorithmType;
typedef char TThostFtdcInvestorRangeType;
typedef char TThostFtdcCloseDealTypeType;
typedef char TThostFtdcMortgageFundUseRangeType;
typedef char TThostFtdcBizTypeType;
typedef char TThostFtdcIdCardTypeType;
typedef char TThostFtdcUserTypeType;
typedef char TThostFtdcParkedOrderStatusType;
typedef char TThostFtdcTradingTypeType;
typedef char TThostFtdcClassTypeType;
typedef char TThostFtdcSpecPosiTypeType;
typedef char TThostFtdcOpenLimitControlLevelType;
typedef char TThostFtdcOrderFreqControlLevelType;
typedef char TThostFtdcOrderActionRefTextType[13];

// Resume modes of the public and private topics.
enum THOST_TE_RESUME_TYPE { THOST_TERT_RESTART = 0, THOST_TERT_RESUME, THOST_TERT_QUICK, THOST_TERT_NONE };

// Direction.
#define THOST_FTDC_D_Buy '0'
// Direction starts at '0', while the position directions below start at '1'. The two sets must be
// mapped, not copied: a long position is '0' as a Direction but '2' as a PosiDirection.
#define THOST_FTDC_D_Sell '1'

// Offset flag.
#define THOST_FTDC_OF_Open '0'
#define THOST_FTDC_OF_Close '1'
#define THOST_FTDC_OF_ForceClose '2'
// SHFE and INE tell lots opened today from carried ones and need this code to close today's lots.
// Elsewhere the plain close code is the usual choice.
#define THOST_FTDC_OF_CloseToday '3'
#define THOST_FTDC_OF_CloseYesterday '4'
#define THOST_FTDC_OF_ForceOff '5'
#define THOST_FTDC_OF_LocalForceClose '6'

// Hedge flag.
#define THOST_FTDC_HF_Speculation '1'
#define THOST_FTDC_HF_Arbitrage '2'
#define THOST_FTDC_HF_Hedge '3'

// Order price type.
#define THOST_FTDC_OPT_AnyPrice '1'
// Only with a limit order does the record's LimitPrice set the price; a market order leaves it at
// 0.
#define THOST_FTDC_OPT_LimitPrice '2'
#define THOST_FTDC_OPT_BestPrice '3'
#define THOST_FTDC_OPT_LastPrice '4'

// Time condition.
#define THOST_FTDC_TC_IOC '1'
// Combined with the volume condition this gives the immediate order kinds: '1' with '1' fills what
// it can and cancels the rest, while '1' with '3' fills completely or not at all.
#define THOST_FTDC_TC_GFS '2'
#define THOST_FTDC_TC_GFD '3'
#define THOST_FTDC_TC_GTD '4'
#define THOST_FTDC_TC_GTC '5'
#define THOST_FTDC_TC_GFA '6'

// Volume condition.
#define THOST_FTDC_VC_AV '1'
// Works together with MinVolume, the least number of lots that must trade.
#define THOST_FTDC_VC_MV '2'
#define THOST_FTDC_VC_CV '3'

// Contingent condition.
#define THOST_FTDC_CC_Immediately '1'
#define THOST_FTDC_CC_Touch '2'
#define THOST_FTDC_CC_TouchProfit '3'
#define THOST_FTDC_CC_ParkedOrder '4'
#define THOST_FTDC_CC_LastPriceGreaterThanStopPrice '5'
#define THOST_FTDC_CC_LastPriceGreaterEqualStopPrice '6'
#define THOST_FTDC_CC_LastPriceLesserThanStopPrice '7'
#define THOST_FTDC_CC_LastPriceLesserEqualStopPrice '8'
#define THOST_FTDC_CC_AskPriceGreaterThanStopPrice '9'
#define THOST_FTDC_CC_AskPriceGreaterEqualStopPrice 'A'
#define THOST_FTDC_CC_AskPriceLesserThanStopPrice 'B'
#define THOST_FTDC_CC_AskPriceLesserEqualStopPrice 'C'
#define THOST_FTDC_CC_BidPriceGreaterThanStopPrice 'D'
#define THOST_FTDC_CC_BidPriceGreaterEqualStopPrice 'E'
#define THOST_FTDC_CC_BidPriceLesserThanStopPrice 'F'
// The sequence goes from 'F' to 'H', and earlier from '9' to 'A', so these codes cannot be
// computed by counting up.
#define THOST_FTDC_CC_BidPriceLesserEqualStopPrice 'H'

// Force close reason.
#define THOST_FTDC_FCC_NotForceClose '0'

// Action flag.
#define THOST_FTDC_AF_Delete '0'
// The values '1' and '2' are not defined here; the gap is part of the protocol.
#define THOST_FTDC_AF_Modify '3'

// Order status.
#define THOST_FTDC_OST_AllTraded '0'
// The order still rests in the book and more trades can follow, so it is not final. '0' and '5'
// are the final states.
#define THOST_FTDC_OST_PartTradedQueueing '1'
#define THOST_FTDC_OST_PartTradedNotQueueing '2'
#define THOST_FTDC_OST_NoTradeQueueing '3'
#define THOST_FTDC_OST_NoTradeNotQueueing '4'
#define THOST_FTDC_OST_Canceled '5'
// Typically the first status of a new order, taken in by the front but not yet confirmed by the
// exchange. It does not mean failure.
#define THOST_FTDC_OST_Unknown 'a'
#define THOST_FTDC_OST_NotTouched 'b'
#define THOST_FTDC_OST_Touched 'c'

// Order submit status.
#define THOST_FTDC_OSS_InsertSubmitted '0'
#define THOST_FTDC_OSS_CancelSubmitted '1'
#define THOST_FTDC_OSS_ModifySubmitted '2'
#define THOST_FTDC_OSS_Accepted '3'
#define THOST_FTDC_OSS_InsertRejected '4'
// Only the cancel failed here; the order itself can still be working, so do not treat this as the
// end of the order.
#define THOST_FTDC_OSS_CancelRejected '5'
#define THOST_FTDC_OSS_ModifyRejected '6'

// Order source and type.
#define THOST_FTDC_OSRC_Participant '0'
#define THOST_FTDC_OSRC_Administrator '1'
#define THOST_FTDC_ORDT_Normal '0'

// Trading role, trade type, price source, trade source.
#define THOST_FTDC_ER_Broker '1'
#define THOST_FTDC_ER_Host '2'
#define THOST_FTDC_ER_Maker '3'
#define THOST_FTDC_TRDT_Common '0'
#define THOST_FTDC_PSRC_LastPrice '0'
#define THOST_FTDC_PSRC_Buy '1'
#define THOST_FTDC_PSRC_Sell '2'
#define THOST_FTDC_TSRC_NORMAL '0'
#define THOST_FTDC_TSRC_QUERY '1'

// Position direction and date.
#define THOST_FTDC_PD_Net '1'
#define THOST_FTDC_PD_Long '2'
#define THOST_FTDC_PD_Short '3'
#define THOST_FTDC_PSD_Today '1'
// Separates carried lots from today's in position rows. A product marked UseHistory can have two
// rows for one instrument and side, which must be added up for the total.
#define THOST_FTDC_PSD_History '2'
#define THOST_FTDC_PT_Net '1'
#define THOST_FTDC_PT_Gross '2'
#define THOST_FTDC_PDT_UseHistory '1'
#define THOST_FTDC_PDT_NoUseHistory '2'

// Product class.
#define THOST_FTDC_PC_Futures '1'
#define THOST_FTDC_PC_Options '2'
#define THOST_FTDC_PC_Combination '3'
#define THOST_FTDC_PC_Spot '4'
#define THOST_FTDC_PC_EFP '5'
#define THOST_FTDC_PC_SpotOption '6'
// Options appear under two classes, '2' and '6', so a test for one alone does not cover both.
#define THOST_FTDC_PC_TAS '7'
#define THOST_FTDC_PC_MI 'I'

// Instrument life phase.
#define THOST_FTDC_IP_NotStart '0'
#define THOST_FTDC_IP_Started '1'
#define THOST_FTDC_IP_Pause '2'
#define THOST_FTDC_IP_Expired '3'

// Options type.
#define THOST_FTDC_CP_CallOptions '1'
#define THOST_FTDC_CP_PutOptions '2'

// Investor range.
#define THOST_FTDC_IR_All '1'
#define THOST_FTDC_IR_Group '2'
#define THOST_FTDC_IR_Single '3'

// Exchange property, close deal type, max margin side algorithm.
#define THOST_FTDC_EXP_Normal '0'
#define THOST_FTDC_CDT_Normal '0'
// The character '0' is 48 and therefore counts as true in a condition. Compare with the constant
// instead of testing the field itself.
#define THOST_FTDC_MMSA_NO '0'
#define THOST_FTDC_MMSA_YES '1'

// Biz type.
#define THOST_FTDC_BZTP_Future '1'
#define THOST_FTDC_BZTP_Stock '2'

// Identity card type.
#define THOST_FTDC_ICT_IDCard '1'

// App type.
#define THOST_FTDC_APP_TYPE_Investor '1'

// Order action status.
#define THOST_FTDC_OAS_Submitted 'a'
// The letters 'a' to 'c' are also order status codes with other meanings, so read
// OrderActionStatus and OrderStatus each against its own set.
#define THOST_FTDC_OAS_Accepted 'b'
#define THOST_FTDC_OAS_Rejected 'c'
