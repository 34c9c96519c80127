/*
 * Parses formula texts with ZRFormulaParser and compares the resulting tree, symbols, error
 * messages and reformatted source with exact expected strings. dumpProgram turns the tree into
 * text, so two programs count as the same when their dumps match. That is how the format tests
 * show that formatSource() keeps a formula's meaning: they parse the stored form again and compare
 * dumps. Names have to be known before they are used, so parameters are declared on the parser
 * before parseProgram(), and symbols() and checkTradingSignals() are read after it.
 */
#include "program_dump.h"

#include "db/database_open.h"
#include "db/favorite_indicator_data.h"
#include "db/program_database.h"
#include "formula/formula_exception.h"
#include "formula/formula_parser.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using zrformula::gbk;

namespace {

std::string errorOf(const std::string& text) {
    // The parser is built outside the try, so only errors raised by parseProgram() become a
    // string. Lexer errors, such as an unterminated string, surface there too.
    ZRFormulaParser parser(text.c_str());
    try {
        parser.parseProgram();
    } catch (const zrformula::ZRFormulaException& e) {
        return e.what();
    }
    return "(no error)";
}

std::string dumpOf(const std::string& text) {
    ZRFormulaParser parser(text.c_str());
    // The dump is taken while the parser still exists, and only the string leaves the function. A
    // parse error is not caught here and fails the calling test.
    return dumpProgram(parser.parseProgram());
}

TEST(FormulaParserStatements, DeclaresOutputsAndVariablesInTextOrder) {
    ZRFormulaParser parser("x:=close; y:x+1; ma5:ma(c,5);");
    const ZRFormulaNode* program = parser.parseProgram();
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(parser.symbols().size(), 3u);
    EXPECT_EQ(parser.symbols()[0]->name, "X");
    EXPECT_EQ(parser.symbols()[0]->kind, kSymVariable);
    EXPECT_EQ(parser.symbols()[1]->name, "Y");
    EXPECT_EQ(parser.symbols()[1]->kind, kSymOutput);
    EXPECT_EQ(parser.symbols()[2]->name, "MA5");
    // The last number of a triple is the token kind the lexer tests show: 22 for X, 23 for CLOSE,
    // 25 for 1. Call arguments are printed last first, so MA(C,5) lists 5 before C.
    EXPECT_EQ(dumpProgram(program),
              "(3.1.31 := (4.3.22 X) (4.4.23 CLOSE#24))\n"
              "(3.0.31 : (4.3.22 Y) (4.0.3 + (4.3.22 X) (4.1.25 1)))\n"
              "(3.0.31 : (4.3.22 MA5) (4.4.23 MA#51 (4.1.25 5)(4.4.23 C#19) _))\n");
}

// Hex colour digits are read with the last pair as the top byte: COLOR0000FF becomes 0xFF0000,
// which is 16711680, the same as COLORRED. Digits that are not hex give 0xFFFFFF, and an unknown
// style word is dropped. AND binds tighter than OR, and empty statements add no node.
TEST(FormulaParserStatements, ExpressionsStylesAndDrawings) {
    const struct {
        const char* text;
        const char* dump;
    } cases[] = {
        {"CLOSE, COLORRED;", "(4.4.23 CLOSE#24 ,COLOR=16711680)\n"},
        {"MA5:MA(C,5); MA5, COLOR0000FF, LINETHICK2;",
         "(3.0.31 : (4.3.22 MA5) (4.4.23 MA#51 (4.1.25 5)(4.4.23 C#19) _))\n(4.3.22 MA5 ,COLOR=16711680 ,LINETHICK=2.000000)\n"},
        {"C, COLORFF84FF, LINETHICK, FONTSIZE12, NOSUCHWORD, POINTDOT, COLORSTICK;",
         "(4.4.23 C#19 ,COLOR=16745727 ,LINETHICK=1.000000 ,FONTSIZE=1.000000 ,POINTDOT ,COLORSTICK)\n"},
        {"C, COLORXYZ;", "(4.4.23 C#19 ,COLOR=16777215)\n"},
        {"CLOSE(); CLOSE;", "(4.4.23 CLOSE#24)\n(4.4.23 CLOSE#24)\n"},
        {"3*-2;", "(4.0.5 * (4.1.25 3) (4.1.25 -2))\n"},
        {"(-1);", "(4.1.25 -1)\n"},
        {";;1;", "(4.1.25 1)\n"},
        {"A:C>O AND V>0 OR H=L;",
         "(3.0.31 : (4.3.22 A) (4.0.1 OR (4.0.0 AND (4.0.9 > (4.4.23 C#19) (4.4.23 O#16)) (4.0.9 > (4.4.23 V#20) "
         "(4.1.25 0))) (4.0.10 = (4.4.23 H#17) (4.4.23 L#18))))\n"},
        {"A:C&&O;", "(3.0.31 : (4.3.22 A) (4.0.0 && (4.4.23 C#19) (4.4.23 O#16)))\n"},
        {"'5'+\"s\";", "(4.0.3 + (4.1.27 5) (4.6.26 s))\n"},
        {"\n\n\n\n\n\nDRAWTEXT(C>O,H,'UP');", "(3.3.31 DRAWTEXT (4.1.27 UP)(4.4.23 H#17)(4.0.9 > (4.4.23 C#19) (4.4.23 O#16)) _)\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(dumpOf(c.text), c.dump) << c.text;
}

TEST(FormulaParserStatements, DrawingOutputIsNamedAfterItsLine) {
    ZRFormulaParser parser("\n\n\n\n\n\nDRAWTEXT(C>O,H,'UP');");
    parser.parseProgram();
    ASSERT_EQ(parser.symbols().size(), 1u);
    EXPECT_EQ(parser.symbols()[0]->name, "DRAWTEXT-7");
    EXPECT_EQ(parser.symbols()[0]->kind, kSymDrawing);
}

// Spacing and the full-width or plain colon differ between messages, and each must match byte for
// byte. A name used before its declaration is an error even if it is declared later, as in the
// first row. Comparisons do not chain: with A and B declared, A>B>C stops at the second > and
// reports a missing semicolon.
TEST(FormulaParserErrors, ExactMessages) {
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"Y:X+1; X:=CLOSE;", gbk("行:1 X 未定义标识符")},
        {"A>B>C;", gbk("行:1 A 未定义标识符")},
        {"A:=1;B:=2;\nC1:A>B>C;", gbk("行:2  没找到 ;")},
        {"C:1;", gbk("行:1  没找到 ;")},
        {"MA:C;", gbk("行：1  MA 参数数目不对")},
        {"MA(C);", gbk("行：1  MA 参数数目不对")},
        {"A:-CLOSE;", gbk("行:1 -后需要跟着数字")},
        {"-1;", gbk("行:1 - 未定义标识符")},
        {"X(1);", gbk("行: 1 未定义标识符: X")},
        {"A:=1;\nB:A(1);", gbk("行:2 A 未定义标识符")},
        {"A:(C+1;", gbk("行:1 括号不配对")},
        {"A:MA(C,5;", gbk("行：1 括号不配对")},
        {"DRAWTEXT(C>O,H,'UP';", gbk("行:1括号不配对")},
        {"DRAWTEXT(C>O,H,'UP')", gbk("行:1没找到 ;")},
        {"A:C+);", gbk("行:1 ) 语法错误")},
        {"A:C\n+\n;", gbk("行:3 ; 语法错误")},
        {"RAND(1);", gbk("行:1 RAND 函数未实现")},
        {"A:VAR(C,5);", gbk("行:1 VAR 函数未实现")},
        {"A:LOWRANGE(C);", gbk("行:1 LOWRANGE 函数未实现")},
        {"A:AMOUNT;", gbk("行:1 AMOUNT 函数未实现")},
        {"\nA:DATE+TIME0;", gbk("行:2 DATE 函数未实现")},
        {"A:WEEKOFYEAR;", gbk("行:1 WEEKOFYEAR 函数未实现")},
        {"A:ZIG(C,10);", gbk("行:1 ZIG 函数未实现")},
        {"A:STRLEN(1);", gbk("行:1 STRLEN 函数未实现")},
        {"A:\"unterminated", gbk("行 1: 语法错误 缺少 '\"'  ")},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;

    // The limit is inclusive: 64 characters parse, while 65 are refused and the name is repeated
    // in the message.
    const std::string longName(65, 'N');
    EXPECT_EQ(errorOf(longName + ":1;"), gbk("行:1 标识符长度不能大于64  ") + longName + " ");
    EXPECT_EQ(errorOf(std::string(64, 'N') + ":1;"), "(no error)");
}

TEST(FormulaParserErrors, NestingIsBoundedNotTheStack) {
    const auto nested = [](int depth) {
        return "A:" + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    };
    EXPECT_EQ(errorOf(nested(200)), "(no error)");
    EXPECT_EQ(errorOf(nested(201)), gbk("行:1 嵌套超过200层"));
    std::string calls = "A:";
    // These calls are never closed, so the depth limit has to stop the parse before the missing
    // brackets are noticed. Function calls count towards the same 200 levels as plain brackets.
    for (int i = 0; i < 5000; ++i) calls += "ABS(";
    EXPECT_EQ(errorOf(calls), gbk("行:1 嵌套超过200层"));
    // A long flat chain is not nesting: it parses, and its tree is torn down without recursion.
    std::string chain = "A:1";
    // This is a hundred times the nesting limit, so counting each operator as a level would make
    // the parse fail.
    for (int i = 0; i < 20000; ++i) chain += "+1";
    EXPECT_EQ(errorOf(chain + ";"), "(no error)");
}

TEST(FormulaParserFormat, NormalFormAndSameProgram) {
    ZRFormulaParser parser("a:=close;b:a+1 and 2;//x");
    // formatSource() works here without an earlier parseProgram(). Names and keywords become upper
    // case, each statement ends in CRLF, and the trailing comment is kept without one.
    EXPECT_EQ(parser.formatSource(), "A := CLOSE;\r\nB : A+1 AND 2;\r\n//x");
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"x: 12345.67 + 'up bar' + \"a 'b'\";", "X : 12345.67+'up bar'+\"a 'b'\";\r\n"},
        {"x:c>o && c<h | 0.1234567;", "X : C>O && C<H | 0.1234567;\r\n"},
        {"JINCHA: = CROSS(C, O);", "JINCHA := CROSS(C, O);\r\n"},
        {"x:=-1; y:3*-2-(-.5);", "X := -1;\r\nY : 3*-2-(-0.5);\r\n"},
    };
    for (const auto& c : cases) {
        ZRFormulaParser p(c.text);
        const std::string stored = p.formatSource();
        EXPECT_EQ(stored, c.stored) << c.text;
        // Both sides are parsed by fresh parsers, so what formatSource() did to p has no effect.
        // The dump keeps operator spelling, so && turned into AND would show up as a difference.
        EXPECT_EQ(dumpOf(stored), dumpOf(c.text)) << c.text;
    }
}

// A signal counts only as an output: EXITSHORT:= declares a variable, so the check still reports
// one missing. Lower-case names pass because symbols are stored in upper case. Success is an empty
// string, and an empty program gets the same message as an incomplete one.
TEST(FormulaParserFormat, TradingSignalCheck) {
    const std::string missing = gbk("缺少四个输出之一: ENTERLONG, EXITLONG, ENTERSHORT, EXITSHORT");
    ZRFormulaParser three("ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O;");
    three.parseProgram();
    EXPECT_EQ(three.checkTradingSignals(), missing);
    ZRFormulaParser variable("ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:=C>O;");
    variable.parseProgram();
    EXPECT_EQ(variable.checkTradingSignals(), missing);
    ZRFormulaParser empty("");
    empty.parseProgram();
    EXPECT_EQ(empty.checkTradingSignals(), missing);
    ZRFormulaParser four("enterlong:C>O; exitlong:C<O; entershort:C<O; exitshort:C>O;");
    four.parseProgram();
    EXPECT_EQ(four.checkTradingSignals(), "");
}

// The ten indicators every user gets parse, and their stored form parses to the same program.
TEST(FormulaParserFormat, SystemIndicatorsParseAndKeepTheirProgramWhenStored) {
    const char* scratch = std::getenv("KESTRUNE_TEST_TMP");
    // An unset or empty variable falls back to the system's temporary directory. The random number
    // and clock value keep runs at the same time out of each other's directories.
    const std::filesystem::path root =
        (scratch && *scratch ? std::filesystem::path(scratch) : std::filesystem::temp_directory_path()) /
        ("formula_system_" + std::to_string(std::random_device{}()) + "_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, (root / "tamsilk.db").string(), "Test1234");
        ASSERT_EQ(insertSystemIndicators(pdb, "u1"), 10);
        const auto formulas = loadIndicators(pdb, "u1", 0);
        ASSERT_EQ(formulas.size(), 10u);
        for (const auto& f : formulas) {
            ZRFormulaParser parser(f->content().c_str());
            Json::Value params;
            // With no parameters the value stays null, and the loops over it run zero times.
            if (!f->paramContent().empty()) Json::Reader().parse(f->paramContent(), params);
            // Without this, a formula that uses a parameter would fail with an undefined
            // identifier. The second parser below needs the same declarations.
            for (const Json::Value& p : params) parser.declare(p["name"].asString(), kSymParameter, p["name"].asString());
            std::string original;
            try {
                original = dumpProgram(parser.parseProgram());
            } catch (const zrformula::ZRFormulaException& e) {
                ADD_FAILURE() << f->name << ": " << e.what();
                // Moves on after recording the failure, so one bad indicator does not hide the
                // results of the others.
                continue;
            }
            // Two empty dumps would compare equal and prove nothing.
            EXPECT_FALSE(original.empty()) << f->name;
            const std::string stored = parser.formatSource();
            ZRFormulaParser again(stored.c_str());
            for (const Json::Value& p : params) again.declare(p["name"].asString(), kSymParameter, p["name"].asString());
            EXPECT_EQ(dumpProgram(again.parseProgram()), original) << f->name;
            // Formatting must settle after one pass: formatting the stored text again changes
            // nothing.
            EXPECT_EQ(again.formatSource(), stored) << f->name;
        }
        // The database is closed and its scope ended before the directory is removed, because
        // Windows refuses to delete open files.
        pdb.close();
    }
    std::error_code ignored;
    // The error_code overload does not throw when the system cannot delete something, so leftover
    // files do not fail the test.
    std::filesystem::remove_all(root, ignored);
}

}  // namespace
