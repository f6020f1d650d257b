#include "dispatcher/CRequestParser.h"

#include <gtest/gtest.h>

#include "applib/ASearchService.h"
#include "dispatcher/tests/dispatcher_fixture.h"

namespace {

using dispatcher_test::Server;

TEST(CRequestParser, ParsesKeysKindsAndPassThrough) {
  struct Case {
    const char* query;
    int kind;
    int service;
    const char* pass_through;
    const char* stq;
    bool stq_given;
    const char* refine;
  };
  const Case cases[] = {
      {"req=s&svc=12&pg=q&q=apple+pie", 201, 12, "req=s&svc=12&pg=q&q=apple+pie", "", false, ""},
      {"REQ=s&svc=3", 201, 3, "REQ=s&svc=3", "", false, ""},
      {"req=S&svc=3", 200, 3, "req=S&svc=3", "", false, ""},
      {"req=search", 201, 0, "req=search", "", false, ""},
      {"req=d&svc=x7", 206, 0, "req=d&svc=x7", "", false, ""},
      {"svc=12", 200, 0, "svc=12", "", false, ""},
      {"req=h", 204, 0, "req=h", "", false, ""},
      {"req=z", 200, 0, "req=z", "", false, ""},
      {"req=s&navig20.x=4&navig20.y=5&stq=40", 201, 0, "req=s", "20", false, ""},
      {"req=s&stq=10&stq=30", 201, 0, "req=s", "30", true, ""},
      {"req=s&refine1=a&graph=b&end=on", 201, 0, "req=s", "", false, "&refine1=a&graph=b&end=on"},
      {"noequals&=empty&&req=p&q=x", 202, 0, "req=p&q=x", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    CRequestParser p(Server(), c.query);
    EXPECT_EQ(p.Kind(), c.kind);
    EXPECT_EQ(p.Service(), c.service);
    EXPECT_STREQ(p.PassThrough(), c.pass_through);
    EXPECT_STREQ(p.GetValue("stq"), c.stq);
    EXPECT_EQ(p.StqGiven(), c.stq_given);
    EXPECT_STREQ(p.RefineKeys(), c.refine);
  }
}

TEST(CRequestParser, DecodesOnlyWhenAsked) {
  CRequestParser p(Server(), "req=s&q=apple+pie%21&empty=");
  EXPECT_STREQ(p.GetValue("q"), "apple+pie%21");
  EXPECT_STREQ(p.GetValue("q", true), "apple pie!");
  EXPECT_STREQ(p.GetValue("missing", true), "");
  EXPECT_TRUE(p.HasValue("empty"));
}

// A word typed into an address that holds the form's Windows-1252 mark is
// read as the UTF-8 the browser sent, and the page's links carry it on in
// Windows-1252 under that mark, so that following them from the page reads
// it alike. An address under "url" is never read as text: its bytes stay.
TEST(CRequestParser, TypedWordsUnderTheFormsMark) {
  const struct {
    const char* query;
    bool from_own_page;
    const char* q;
    const char* pass_through;
  } cases[] = {
      {"req=s&q=Gr%C3%A4vendock+x&cs=%E9", false, "Gr\xE4vendock x",
       "req=s&q=Gr%e4vendock+x&cs=%E9"},
      {"req=s&q=Gr%E4vendock&cs=%E9", false, "Gr\xE4vendock", "req=s&q=Gr%E4vendock&cs=%E9"},
      {"req=s&q=Gr%E4vendock&cs=%E9", true, "Gr\xE4vendock", "req=s&q=Gr%E4vendock&cs=%E9"},
      {"req=s&q=Gr%C3%A4vendock&cs=%E9", true, "Gr\xC3\xA4vendock",
       "req=s&q=Gr%C3%A4vendock&cs=%E9"},
      {"req=s&q=Gr%C3%A4vendock&cs=%C3%A9", false, "Gr\xE4vendock",
       "req=s&q=Gr%C3%A4vendock&cs=%C3%A9"},
      {"req=s&q=Gr%C3%A4vendock", false, "Gr\xE4vendock", "req=s&q=Gr%C3%A4vendock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.from_own_page ? " from our page" : " typed"));
    CRequestParser p(Server(), c.query, c.from_own_page);
    EXPECT_STREQ(p.GetValue("q", true), c.q);
    EXPECT_STREQ(p.PassThrough(), c.pass_through);
    // The page's link, followed.
    EXPECT_STREQ(CRequestParser(Server(), p.PassThrough(), true).GetValue("q", true), c.q);
  }
  for (const char* mark : {"", "&cs=%E9", "&cs=%C3%A9"}) {
    SCOPED_TRACE(mark);
    for (bool own : {false, true}) {
      CRequestParser p(
          Server(), std::string("req=r&q=caf%C3%A9&url=http%3A%2F%2Fx.example%2Fcaf%C3%A9") + mark,
          own);
      EXPECT_STREQ(p.GetValue("url", true), "http://x.example/caf\xC3\xA9");
    }
  }
}

TEST(CRequestParser, EnginePagingKey) {
  ASearchService web("Web", 1002);
  web.Type(kServiceWeb);
  web.MaxResultPage(10);
  ASearchService local("Docs", 1001);
  struct Case {
    const char* query;
    const ASearchService* service;
    const char* key;
  };
  const Case cases[] = {
      {"stq=20&next=Next", &web, "&navig30="},
      {"stq=5&prev=Prev", &web, "&navig0="},
      {"stq=0", &web, ""},
      {"stq=20", &web, "&stq=20"},         // an explicit stq
      {"navig20.x=1", &web, "&navig20="},  // from an image button
      {"navig20.x=1", &local, "&stq=20"},  // local services page by stq
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_STREQ(CRequestParser(Server(), c.query).EnginePagingKey(*c.service), c.key);
  }
}

TEST(CRequestParser, LeadingNumberIsAtoiWithoutOverflow) {
  EXPECT_EQ(LeadingNumber("42abc"), 42);
  EXPECT_EQ(LeadingNumber("x"), 0);
  EXPECT_EQ(LeadingNumber(" -7"), -7);
  EXPECT_EQ(LeadingNumber("99999999999999999999"), 2147483647);
}

}  // namespace
