// The customer table, VENDALUX.DBF with its memo file VENDALUX.DBT, in
// work area 1 for the whole run. Its fields are the customer schema's
// (schema/customer_fields.h).
#pragma once

#include "platform/table/table.h"
#include "schema/customer_fields.h"

namespace vx::customer {

// The record variable the customer table is bound to. It lives for the
// whole program, as the table layer requires.
extern Record CustomerRecord;

// Creates VENDALUX.DBF and VENDALUX.DBT when the table is missing, then
// opens it in the first free work area bound to CustomerRecord, with its
// index set (OpenCustomerIndexes, customer/index_set.h): from then on the
// table is in customer-name order. Failures end the program through the
// error reporter.
void OpenCustomerTable();

}  // namespace vx::customer
